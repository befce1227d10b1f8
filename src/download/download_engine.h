#pragma once

#include "xldl/xldl.h"

// What the download list asks of the download engine, and nothing more: the binding to the real engine
// implements it, and tests put an engine of their own in its place. A call that cannot be made is a
// failed call: no effect, and a failure result (false or a null handle).
class DownloadEngine {
public:
    virtual ~DownloadEngine() = default;

    virtual XlTaskHandle createTask(const EngineTaskParams& params) const = 0;
    virtual bool startTask(XlTaskHandle task) const = 0;
    // Pauses a downloading task.
    virtual void stopTask(XlTaskHandle task) const = 0;
    // Stops a task whatever it does, before it is deleted or kept for the next start.
    virtual bool forceStopTask(XlTaskHandle task) const = 0;
    // Fills `info`; leaves it as it was when the call fails.
    virtual bool queryTaskInfoEx(XlTaskHandle task, EngineTaskInfo& info) const = 0;
    // Deletes the temporary files of the download `params` names (its file name and folder).
    virtual void delTempFile(const EngineTaskParams& params) const = 0;
    // Releases the task; its handle is not used again.
    virtual void deleteTask(XlTaskHandle task) const = 0;
};
