#include "plot/SamplePrefetch.h"

#include "plot/RoundedXs.h"
#include "plot/SlotSamples.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kurvo {

int WorkerCount() {
    constexpr int kMost = 64;
    if (const char* text = std::getenv("KURVO_WORKERS")) {
        const char* end = text + std::strlen(text);
        int count = 0;
        const auto [stop, error] = std::from_chars(text, end, count);
        if (error == std::errc() && stop == end && count > 0) return std::min(count, kMost);
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::clamp(CPU_COUNT(&cores), 1, kMost);
    return 1;
}

namespace {

// A worker takes this many blocks at a time, so that the lock is taken once in a while; at most
// kAhead such runs of blocks are evaluated ahead of the drawing (2 MB of Y values), and workers
// that have filled them rest until the drawing has taken a quarter.
constexpr size_t kChunk = 16;
constexpr size_t kAhead = 32;
constexpr size_t kRefill = kAhead * 3 / 4;
constexpr size_t kKeptBlocks = RoundedXs::kKept / kSampleBlock;

// The samples of one field, shared by every slot drawn over it: where each block starts, and
// for the first blocks how far the rounding moved each X, as RoundedXs keeps it. The first
// thread to round a block keeps its steps; the others round it again or take the steps.
class FieldWalk {
  public:
    explicit FieldWalk(SampleField field) : field_(field), starts_{field.MinX} {
        const double samples = (field.MaxX - field.MinX) / 0.005 + 2;
        kept_ = samples > 0 ? std::min(kKeptBlocks, static_cast<size_t>(samples) / kSampleBlock + 1)
                            : 0;
        steps_ = std::make_unique_for_overwrite<int8_t[]>(kept_ * kSampleBlock);
        known_ = std::make_unique<std::atomic<uint8_t>[]>(kept_);
    }

    const SampleField& Field() const { return field_; }

    // The X of the first sample of a block, none past the last block; under the pool's lock.
    // It walks by the additions TakeSamples makes, so the blocks start where the run's do.
    std::optional<double> Start(size_t block) {
        while (starts_.size() <= block) {
            double x = starts_.back();
            if (!(x <= field_.MaxX)) return std::nullopt;
            for (size_t k = 0; k < kSampleBlock && x <= field_.MaxX; ++k)
                x += 0.005;
            starts_.push_back(x);
        }
        if (!(starts_[block] <= field_.MaxX)) return std::nullopt;
        return starts_[block];
    }

    // seenXs = Round15(xs) for the n samples of a block.
    void Round(size_t block, const double* xs, double* seenXs, size_t n) {
        if (block >= kept_) return RoundEach(xs, seenXs, n);
        int8_t* steps = &steps_[block * kSampleBlock];
        std::atomic<uint8_t>& known = known_[block];
        if (known.load(std::memory_order_acquire) == kKnown) {
            for (size_t i = 0; i < n; ++i)
                seenXs[i] = RoundedXs::FromSteps(xs[i], steps[i]);
            return;
        }
        RoundEach(xs, seenXs, n);
        uint8_t unknown = kUnknown;
        if (!known.compare_exchange_strong(unknown, kWriting, std::memory_order_relaxed)) return;
        for (size_t i = 0; i < n; ++i)
            steps[i] = RoundedXs::StepsBetween(xs[i], seenXs[i]);
        known.store(kKnown, std::memory_order_release);
    }

  private:
    static constexpr uint8_t kUnknown = 0, kWriting = 1, kKnown = 2;
    const SampleField field_;
    std::vector<double> starts_;
    size_t kept_ = 0;
    std::unique_ptr<int8_t[]> steps_;
    std::unique_ptr<std::atomic<uint8_t>[]> known_;
};

struct PlannedSlot {
    int Slot;
    std::string Text;
    std::shared_ptr<const CompiledFormula> Formula;
    size_t FirstBlock;
};

// A block of an entry is open, being evaluated by the entry's worker, evaluated, or left to
// the drawing's thread (which found it open, or has passed it).
enum BlockState : int32_t { kOpen, kWorking, kDone, kLeft };

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Whether a worker finishes the block within a short wait: a block takes a few microseconds,
// less than falling asleep and waking again. A worker that takes longer has lost its core, and
// the drawing does not wait for it to come back.
bool FinishedSoon(const std::atomic<int32_t>& state) {
    constexpr auto kLongest = std::chrono::microseconds(30);
    const auto start = std::chrono::steady_clock::now();
    for (int spin = 1;; ++spin) {
        if (state.load(std::memory_order_acquire) != kWorking) return true;
        Pause();
        if (spin % 64 == 0 && std::chrono::steady_clock::now() - start > kLongest) return false;
    }
}

// A few blocks in a row of one slot, evaluated by one worker block by block, from the moment it
// takes them until the drawing has passed the last of them.
struct Entry {
    int Slot = 0;
    size_t FirstBlock = 0, Blocks = 0;
    std::array<double, kChunk> Starts; // the X of each block's first sample
    std::shared_ptr<const CompiledFormula> Formula;
    std::shared_ptr<FieldWalk> Walk;
    bool Busy = false;    // its worker is at it
    bool Dropped = false; // no longer wanted; free once its worker is done
    std::array<std::atomic<int32_t>, kChunk> States;
    std::array<EvalResult, kChunk * kSampleBlock> Ys;
    // The samples of each evaluated block, which the drawing takes instead of adding again.
    std::array<double, kChunk * kSampleBlock> Xs;
    std::array<size_t, kChunk> Ns;

    bool Holds(int slot, size_t block) const {
        return Slot == slot && block >= FirstBlock && block < FirstBlock + Blocks;
    }

    // The worker's part: every block the drawing has not taken over, from the last on, so
    // that a drawing that catches up with its worker finds the first blocks open and shares
    // the work.
    void Evaluate() {
        std::array<double, kSampleBlock> seenXs;
        for (size_t b = Blocks; b-- > 0;) {
            int32_t open = kOpen;
            if (!States[b].compare_exchange_strong(open, kWorking, std::memory_order_relaxed))
                continue;
            double x = Starts[b];
            double* xs = Xs.data() + b * kSampleBlock;
            const size_t n = TakeSamples(x, Walk->Field().MaxX, xs, kSampleBlock);
            Ns[b] = n;
            Walk->Round(FirstBlock + b, xs, seenXs.data(), n);
            Formula->EvaluateRounded(seenXs.data(), Ys.data() + b * kSampleBlock, n);
            States[b].store(kDone, std::memory_order_release);
        }
    }
};

bool Before(const Entry& e, int slot, size_t block) {
    return e.Slot < slot || (e.Slot == slot && e.FirstBlock + e.Blocks <= block);
}

} // namespace

// Everything here is guarded by the pool's lock, but for the plan's texts and Taking, which
// only the drawing's thread writes, and the entries' Y values, which belong to their worker
// while it is at them and to the drawing once they are done.
struct SamplePrefetch::Session {
    std::vector<PlannedSlot> Plan;
    std::shared_ptr<FieldWalk> Walk;
    size_t Next = 0;          // the planned slot whose blocks are handed out next
    size_t NextBlock = 0;     // and the first of them
    std::deque<Entry*> Queue; // handed out, in the order the drawing takes them
    Entry* Taking = nullptr;  // the front of the queue, the drawing at one of its blocks
    std::vector<std::unique_ptr<Entry>> Entries;
    std::vector<Entry*> Free;
    int InFlight = 0;

    bool HasWork() const { return Next < Plan.size() && Queue.size() < kAhead; }

    // The next blocks of the plan for a worker, the hand-out moved past them; none when the
    // plan is done.
    Entry* Hold() {
        while (Next < Plan.size()) {
            const std::optional<double> start = Walk->Start(NextBlock);
            if (!start) {
                if (++Next < Plan.size()) NextBlock = Plan[Next].FirstBlock;
                continue;
            }
            if (Free.empty()) Free.push_back(Entries.emplace_back(std::make_unique<Entry>()).get());
            Entry* e = Free.back();
            Free.pop_back();
            e->Slot = Plan[Next].Slot, e->FirstBlock = NextBlock, e->Blocks = 0;
            for (std::optional<double> x = start; x && e->Blocks < kChunk;
                 x = Walk->Start(NextBlock + e->Blocks))
                e->Starts[e->Blocks++] = *x;
            NextBlock += e->Blocks;
            e->Formula = Plan[Next].Formula, e->Walk = Walk;
            e->Busy = true, e->Dropped = false;
            for (std::atomic<int32_t>& state : e->States)
                state.store(kOpen, std::memory_order_relaxed);
            Queue.push_back(e);
            ++InFlight;
            return e;
        }
        return nullptr;
    }
    void Release(Entry* e) {
        if (e == Taking) Taking = nullptr;
        if (!e->Busy) return Free.push_back(e);
        e->Dropped = true;
        // What the drawing has passed, its worker need not evaluate.
        for (std::atomic<int32_t>& state : e->States) {
            int32_t open = kOpen;
            state.compare_exchange_strong(open, kLeft, std::memory_order_relaxed);
        }
    }
    // Gives whether the workers should hear of the room made.
    bool PopFront() {
        Release(Queue.front());
        Queue.pop_front();
        return Queue.size() == kRefill;
    }
    void DropQueue() {
        while (!Queue.empty())
            PopFront();
    }
};

namespace {

// The worker threads, shared by every run; a nested run's session is served before the one
// around it. Made on first use and ended with the program.
class Pool {
  public:
    static Pool& Get() {
        static Pool pool;
        return pool;
    }

    std::mutex Lock;
    std::condition_variable WorkChanged; // workers wait on it
    std::condition_variable WorkerDone;  // a run that ends waits on it

    // Under the lock: at least this many worker threads.
    void Grow(int threads) {
        while (static_cast<int>(threads_.size()) < threads)
            threads_.emplace_back([this] { Work(); });
    }
    void Join(SamplePrefetch::Session* s) { sessions_.push_back(s); }
    void Leave(SamplePrefetch::Session* s, std::unique_lock<std::mutex>& held) {
        sessions_.erase(std::find(sessions_.begin(), sessions_.end(), s));
        s->DropQueue();
        WorkerDone.wait(held, [s] { return s->InFlight == 0; });
    }

  private:
    Pool() = default;
    ~Pool() {
        {
            const std::lock_guard<std::mutex> held(Lock);
            stopping_ = true;
        }
        WorkChanged.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    SamplePrefetch::Session* WithWork() const {
        for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
            if ((*it)->HasWork()) return *it;
        return nullptr;
    }

    void Work() {
        // Below the drawing and the display server in the scheduler's eyes: when every core
        // evaluates, a repaint or an X request is not left waiting for a worker's time slice.
        const auto self = static_cast<id_t>(syscall(SYS_gettid));
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, self);
        if (errno == 0) setpriority(PRIO_PROCESS, self, std::min(nice + kNicer, 19));
        std::unique_lock<std::mutex> held(Lock);
        while (!stopping_) {
            SamplePrefetch::Session* s = WithWork();
            Entry* e = s ? s->Hold() : nullptr;
            if (!e) {
                if (!s) WorkChanged.wait(held, [this] { return stopping_ || WithWork(); });
                continue;
            }
            held.unlock();
            e->Evaluate();
            held.lock();
            e->Busy = false;
            --s->InFlight;
            if (e->Dropped) s->Free.push_back(e);
            WorkerDone.notify_all();
        }
    }

    static constexpr int kNicer = 10;
    std::vector<std::thread> threads_;
    std::vector<SamplePrefetch::Session*> sessions_;
    bool stopping_ = false;
};

} // namespace

SamplePrefetch::SamplePrefetch(int workers) {
    if (workers <= 1) return;
    session_ = std::make_unique<Session>();
    Pool& pool = Pool::Get();
    const std::lock_guard<std::mutex> held(pool.Lock);
    pool.Grow(workers - 1);
    pool.Join(session_.get());
}

SamplePrefetch::~SamplePrefetch() {
    if (!session_) return;
    Pool& pool = Pool::Get();
    std::unique_lock<std::mutex> held(pool.Lock);
    pool.Leave(session_.get(), held);
}

void SamplePrefetch::Follow(const Field& state, int slot, size_t nextBlock,
                            const SampleField& field, const std::string& text) {
    if (!session_) return;
    const SampleField later{static_cast<double>(state.MinX), static_cast<double>(state.MaxX)};
    struct Wanted {
        int Slot;
        const std::string& Text;
        size_t FirstBlock;
    };
    std::vector<Wanted> wanted;
    // The rest of this slot keeps the field it started with; it is evaluated ahead only while
    // that is the field the later slots take too.
    if (field == later) wanted.push_back({slot, text, nextBlock});
    for (int i = slot + 1; i < kSlotCount; ++i)
        if (IsDrawnSlot(state, i)) wanted.push_back({i, state.Slots[i].Text, 0});

    Session& s = *session_;
    // The slots the drawing has finished are left out, so that the next slot's start keeps
    // what the workers have evaluated of it and of the later ones.
    const auto stillWanted = std::find_if(s.Plan.begin(), s.Plan.end(),
                                          [&](const PlannedSlot& p) { return p.Slot >= slot; });
    const bool same = s.Walk && s.Walk->Field() == later &&
                      std::equal(wanted.begin(), wanted.end(), stillWanted, s.Plan.end(),
                                 [](const Wanted& w, const PlannedSlot& p) {
                                     return w.Slot == p.Slot && w.Text == p.Text;
                                 });
    if (same) return;
    std::vector<PlannedSlot> plan;
    for (const Wanted& w : wanted)
        plan.push_back(
            {w.Slot, w.Text, std::make_shared<const CompiledFormula>(w.Text), w.FirstBlock});
    std::shared_ptr<FieldWalk> walk =
        s.Walk && s.Walk->Field() == later ? s.Walk : std::make_shared<FieldWalk>(later);

    Pool& pool = Pool::Get();
    {
        const std::lock_guard<std::mutex> held(pool.Lock);
        s.DropQueue();
        s.Plan = std::move(plan);
        s.Walk = std::move(walk);
        s.Next = 0;
        s.NextBlock = s.Plan.empty() ? 0 : s.Plan.front().FirstBlock;
    }
    pool.WorkChanged.notify_all();
}

const double* SamplePrefetch::EvaluatedXs(int slot, size_t block, double x, double maxX,
                                          size_t& n) const {
    if (!session_) return nullptr;
    const Entry* e = session_->Taking;
    if (!e || !e->Holds(slot, block) || e->Walk->Field().MaxX != maxX) return nullptr;
    const size_t b = block - e->FirstBlock;
    if (e->States[b].load(std::memory_order_acquire) != kDone || e->Starts[b] != x || e->Ns[b] == 0)
        return nullptr;
    n = e->Ns[b];
    return e->Xs.data() + b * kSampleBlock;
}

const EvalResult* SamplePrefetch::Take(int slot, size_t block, const double* xs, size_t n,
                                       EvalResult* own) {
    if (!session_) return nullptr;
    Session& s = *session_;
    // Where no worker has started on the block, this thread evaluates it, as a worker would.
    const auto evaluate = [&](const CompiledFormula& formula) {
        std::array<double, kSampleBlock> seenXs;
        s.Walk->Round(block, xs, seenXs.data(), n);
        formula.EvaluateRounded(seenXs.data(), own, n);
        return own;
    };
    if (!s.Taking || !s.Taking->Holds(slot, block)) {
        Pool& pool = Pool::Get();
        std::unique_lock<std::mutex> held(pool.Lock);
        bool room = false;
        while (!s.Queue.empty() && Before(*s.Queue.front(), slot, block))
            room |= s.PopFront();
        Entry* front = s.Queue.empty() ? nullptr : s.Queue.front();
        std::shared_ptr<const CompiledFormula> formula;
        if (!front && s.Next < s.Plan.size() && s.Plan[s.Next].Slot == slot &&
            s.NextBlock <= block) {
            // No worker has reached it: the workers go on after it.
            s.NextBlock = block + 1;
            formula = s.Plan[s.Next].Formula;
        }
        s.Taking = front && front->Holds(slot, block) ? front : nullptr;
        held.unlock();
        if (room) pool.WorkChanged.notify_all();
        if (formula) return evaluate(*formula);
        if (!s.Taking) return nullptr;
    }
    Entry& e = *s.Taking;
    const size_t b = block - e.FirstBlock;
    std::atomic<int32_t>& state = e.States[b];
    int32_t seen = kOpen;
    if (state.compare_exchange_strong(seen, kLeft, std::memory_order_acquire) ||
        (seen == kWorking && !FinishedSoon(state)))
        return evaluate(*e.Formula);
    return e.Ys.data() + b * kSampleBlock;
}

} // namespace kurvo
