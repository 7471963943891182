// What the front ends need of the download stage's workers: Stop and closing the window end the
// transfers in progress. The download stage makes the workers and puts them in the run state
// behind this interface, so nothing above it names the stage.
#pragma once

namespace kestrel {

class WorkerControl {
  public:
    virtual ~WorkerControl() = default;
    // The busy workers end their transfers and report them; idle ones stay parked.
    virtual void terminateBusy() = 0;
};

}  // namespace kestrel
