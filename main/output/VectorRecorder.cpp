/*
 * Drawing calls become operations gathered in one batch, which is swapped or appended into a
 * waiting batch under the lock. The recording's thread takes that batch whole and replays it in
 * order on the vector picture, so the replay itself runs without the lock. A reader first hands
 * over what is still being filled, then waits until nothing is waiting or in work. Without a
 * thread, each call goes straight to the picture.
 */
#include "output/VectorRecorder.h"

#include "core/VbError.h"

#include <utility>

namespace kurvo {

VectorRecorder::VectorRecorder(int width, int height, Colour background, bool ownThread)
    : picture_(width, height, background) {
    if (ownThread) thread_ = std::thread([this] { Record(); });
}

// Operations still being filled are dropped, but a batch already waiting is worked through before
// the join returns, since Record ends only on an empty one.
VectorRecorder::~VectorRecorder() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard<std::mutex> held(lock_);
        stopping_ = true;
    }
    handed_.notify_one();
    thread_.join();
}

void VectorRecorder::Batch::Clear() {
    Ops.clear();
    Xs.clear();
    Ys.clear();
}

void VectorRecorder::Batch::Add(const Op& op, const double* xs, const double* ys) {
    const size_t points = Xs.size();
    try {
        Xs.insert(Xs.end(), xs, xs + op.Points);
        Ys.insert(Ys.end(), ys, ys + op.Points);
        // Last, so that a failure here or above leaves only points to take back; shrinking them
        // needs no memory.
        Ops.push_back(op);
    } catch (...) {
        Xs.resize(points);
        Ys.resize(points);
        throw;
    }
}

void VectorRecorder::Batch::Add(const Batch& other) {
    const size_t ops = Ops.size(), points = Xs.size();
    try {
        Ops.insert(Ops.end(), other.Ops.begin(), other.Ops.end());
        Xs.insert(Xs.end(), other.Xs.begin(), other.Xs.end());
        Ys.insert(Ys.end(), other.Ys.begin(), other.Ys.end());
    } catch (...) {
        Ops.resize(ops);
        Xs.resize(points);
        Ys.resize(points);
        throw;
    }
}

void VectorRecorder::Scale(double x1, double y1, double x2, double y2) {
    // Refused here, as the picture would refuse it, so that the caller hears of it.
    if (!SpansArea(x1, y1, x2, y2)) RaiseError(kErrInvalidCall, "VectorPicture.Scale");
    Queue({Op::Scale, 0, 0, {x1, y1, x2, y2}});
}

void VectorRecorder::Curve(double x, double y, const double* xs, const double* ys, size_t n) {
    if (!thread_.joinable()) return picture_.Curve(x, y, xs, ys, n);
    filling_.Add({Op::Curve, 0, 0, {x, y}, n}, xs, ys);
    if (filling_.Xs.size() >= kPointsPerBatch || filling_.Ops.size() >= kOpsPerBatch) HandOver();
}

void VectorRecorder::HandOver() const {
    if (filling_.Empty()) return;
    std::unique_lock<std::mutex> held(lock_);
    // The swap copies nothing and gives the drawing emptied buffers back. If the append throws,
    // filling_ is still whole and can go with a later hand-over.
    if (waiting_.Empty())
        std::swap(waiting_, filling_);
    else
        waiting_.Add(filling_); // the recording is still at the batch before
    filling_.Clear();
    handed_.notify_one();
    // Room comes as soon as the thread takes the batch, not when it has drawn it. The limits are
    // 262144 points or 65536 operations.
    if (waiting_.Xs.size() >= kMostWaiting || waiting_.Ops.size() >= kMostWaiting / 4)
        caughtUp_.wait(held, [this] { return waiting_.Empty(); });
}

const VectorPicture& VectorRecorder::Picture() const {
    HandOver();
    std::unique_lock<std::mutex> held(lock_);
    // working_ counts too: a batch in work has already left waiting_.
    caughtUp_.wait(held, [this] { return waiting_.Empty() && !working_; });
    if (failure_) std::rethrow_exception(failure_);
    return picture_;
}

void VectorRecorder::Record() {
    Batch batch;
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        handed_.wait(held, [this] { return stopping_ || !waiting_.Empty(); });
        if (waiting_.Empty()) return;
        std::swap(batch, waiting_);
        // Set under the same hold of the lock as the swap, or Picture() could find nothing waiting
        // and return in mid-batch.
        working_ = true;
        caughtUp_.notify_all(); // a drawing that waits for room has it
        held.unlock();
        std::exception_ptr failed;
        bool cleared = false;
        size_t point = 0;
        for (const Op& op : batch.Ops) {
            const double *xs = batch.Xs.data() + point, *ys = batch.Ys.data() + point;
            // Moves on for skipped operations too: after curves of 3 and 5 points the next one
            // starts at 8, whether or not they were drawn.
            point += op.Points;
            if (op.What == Op::Cls) broken_ = false, failed = nullptr, cleared = true;
            if (broken_) continue;
            try {
                Apply(op, xs, ys);
            } catch (...) {
                // Out of memory: the recording goes without what follows until the next Cls,
                // and its reader hears of it.
                failed = std::current_exception();
                broken_ = true;
            }
        }
        batch.Clear();
        held.lock();
        // In this order a failure after the batch's last Cls survives, while one before it was
        // already dropped in the loop.
        if (cleared) failure_ = nullptr;
        if (failed) failure_ = failed;
        working_ = false;
        caughtUp_.notify_all();
    }
}

void VectorRecorder::Apply(const Op& op, const double* xs, const double* ys) {
    const double* at = op.At;
    switch (op.What) {
    case Op::Scale:
        picture_.Scale(at[0], at[1], at[2], at[3]);
        break;
    case Op::Cls:
        picture_.Cls();
        break;
    case Op::Line:
        picture_.Line(at[0], at[1], at[2], at[3]);
        break;
    case Op::LineIn:
        picture_.Line(at[0], at[1], at[2], at[3], op.Pen);
        break;
    case Op::PSet:
        picture_.PSet(at[0], at[1]);
        break;
    case Op::PSetIn:
        picture_.PSet(at[0], at[1], op.Pen);
        break;
    case Op::Curve:
        picture_.Curve(at[0], at[1], xs, ys, op.Points);
        break;
    case Op::ForeColor:
        picture_.SetForeColor(op.Pen);
        break;
    case Op::DrawWidth:
        picture_.SetDrawWidth(op.Whole);
        break;
    case Op::AutoRedraw:
        picture_.SetAutoRedraw(op.Whole != 0);
        break;
    }
}

} // namespace kurvo
