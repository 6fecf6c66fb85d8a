#pragma once
// The window's vector recording, made on a thread of its own: the drawing run hands it every
// operation as it hands the raster one, and goes on while the recording catches up. What the
// window shows does not wait for the recording, and the recording is needed only when the
// picture is exported or copied, which waits for it.
//
// Operations go in batches: the drawing's thread fills one while the recording's thread works
// through the last, so neither waits for the other but at Picture(), or where the recording
// falls so far behind that the batches waiting for it would hold more than a few megabytes.
// Where the run has one core (WorkerCount), the recording is made at each call, as a
// VectorPicture would make it: a second thread would only take turns with the drawing.
#include "output/VectorPicture.h"
#include "plot/SamplePrefetch.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kurvo {

class VectorRecorder final : public DrawSink {
  public:
    VectorRecorder(int width, int height, Colour background = kWhite,
                   bool ownThread = WorkerCount() > 1);
    ~VectorRecorder() override;
    VectorRecorder(const VectorRecorder&) = delete;
    VectorRecorder& operator=(const VectorRecorder&) = delete;

    int Width() const override { return picture_.Width(); }
    int Height() const override { return picture_.Height(); }
    Colour BackColor() const override { return picture_.BackColor(); }

    void Scale(double x1, double y1, double x2, double y2) override;
    void Cls() override { Queue({Op::Cls}); }
    void Line(double x1, double y1, double x2, double y2, Colour colour) override {
        Queue({Op::LineIn, colour, 0, {x1, y1, x2, y2}});
    }
    void Line(double x1, double y1, double x2, double y2) override {
        Queue({Op::Line, 0, 0, {x1, y1, x2, y2}});
    }
    void PSet(double x, double y, std::optional<Colour> colour = {}) override {
        Queue({colour ? Op::PSetIn : Op::PSet, colour.value_or(0), 0, {x, y}});
    }
    void Curve(double x, double y, const double* xs, const double* ys, size_t n) override;
    void SetForeColor(Colour c) override { Queue({Op::ForeColor, c}); }
    void SetDrawWidth(int w) override { Queue({Op::DrawWidth, 0, w}); }
    void SetAutoRedraw(bool on) override { Queue({Op::AutoRedraw, 0, on}); }

    // The recording of everything drawn so far, once the recording's thread has caught up;
    // it stays as it is until the next drawing. Rethrows what the recording failed with (out
    // of memory) since the last Cls, which starts it afresh.
    const VectorPicture& Picture() const;

  private:
    struct Op {
        enum Kind : unsigned char {
            Scale,
            Cls,
            Line,
            LineIn,
            PSet,
            PSetIn,
            Curve,
            ForeColor,
            DrawWidth,
            AutoRedraw
        } What;
        Colour Pen = 0;
        int Whole = 0; // a width or a switch
        double At[4] = {};
        size_t Points = 0; // of a curve
    };
    // The operations of one batch, and the points of its curves one after the other. Adding
    // to it adds all or, where memory runs out, nothing, so its curves keep their points.
    struct Batch {
        std::vector<Op> Ops;
        std::vector<double> Xs, Ys;
        bool Empty() const { return Ops.empty(); }
        void Clear();
        void Add(const Op& op, const double* xs, const double* ys);
        void Add(const Batch& other);
    };

    void Queue(Op op) {
        if (!thread_.joinable()) return Apply(op, nullptr, nullptr);
        filling_.Add(op, nullptr, nullptr);
        if (filling_.Ops.size() >= kOpsPerBatch) HandOver();
    }
    // The batch being filled to the recording's thread.
    void HandOver() const;
    void Record();
    // A curve's points are at xs and ys.
    void Apply(const Op& op, const double* xs, const double* ys);

    static constexpr size_t kOpsPerBatch = 1024;
    static constexpr size_t kPointsPerBatch = 16384;
    // Past this many points waiting, the drawing waits for the recording to take them.
    static constexpr size_t kMostWaiting = 16 * kPointsPerBatch;

    // The recording's thread's while it works; the caller's once it has caught up.
    VectorPicture picture_;
    // The drawing thread's.
    mutable Batch filling_;
    mutable std::mutex lock_;
    mutable std::condition_variable handed_, caughtUp_;
    // Under the lock.
    mutable Batch waiting_;
    mutable bool working_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_; // since the last Cls
    // The recording's thread's: a failure leaves out what follows until the next Cls.
    bool broken_ = false;
    std::thread thread_; // none where the recording is made at each call
};

} // namespace kurvo
