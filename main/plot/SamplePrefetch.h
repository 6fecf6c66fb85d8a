#pragma once
// Evaluation ahead of the drawing, on the machine's other cores: while the drawing run treats
// the samples of one slot, workers evaluate the next blocks of samples of that slot and of the
// later ones, as the field gives them. The drawing takes each block's Y values in order;
// a block no worker has reached yet it evaluates itself. The values are the ones the run would
// work out itself, bit for bit: the same samples, the same rounding of X, the same formula.
#include "plot/Field.h"
#include "plot/Formula.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kurvo {

// How many threads evaluate during a run, the drawing's own among them: KURVO_WORKERS where it
// is set to a positive number, else the cores this process may run on.
int WorkerCount();

// The field of samples a slot is drawn over: from MinX in steps of 0.005 up to MaxX.
struct SampleField {
    double MinX, MaxX;
    bool operator==(const SampleField&) const = default;
};

// One drawing run's share of the workers. With a single worker it does nothing, and the run
// evaluates every block itself as before.
class SamplePrefetch {
  public:
    explicit SamplePrefetch(int workers = WorkerCount());
    ~SamplePrefetch();
    SamplePrefetch(const SamplePrefetch&) = delete;
    SamplePrefetch& operator=(const SamplePrefetch&) = delete;

    bool Active() const { return session_ != nullptr; }

    // The work ahead as the state now asks for it: the rest of slot `slot` from block nextBlock
    // on (drawn over `field` with `text`), then every later marked, non-blank slot over the
    // state's X bounds. Called before a slot and after every event pass; when what a pass
    // changed makes the blocks evaluated so far wrong, they are dropped and done again.
    void Follow(const Field& state, int slot, size_t nextBlock, const SampleField& field,
                const std::string& text);

    // The Y values of block `block` of slot `slot`, whose n samples are xs, as Follow
    // described it: a worker's, or evaluated here into own where no worker has started on it;
    // null when the block is not part of the work ahead, and the caller evaluates it. What it
    // points to stays until the next call.
    const EvalResult* Take(int slot, size_t block, const double* xs, size_t n, EvalResult* own);

    // The n samples of block `block` of slot `slot`, which starts at x, where a worker has
    // evaluated it in the run of blocks the last Take was in: the very Xs TakeSamples gives
    // from x up to maxX, so the drawing need not add them again. Null where none has; what it
    // points to stays until the next Take or Follow, and Take then gives that worker's Ys.
    const double* EvaluatedXs(int slot, size_t block, double x, double maxX, size_t& n) const;

    struct Session;

  private:
    std::unique_ptr<Session> session_;
};

} // namespace kurvo
