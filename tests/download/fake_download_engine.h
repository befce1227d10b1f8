#pragma once

#include "download/download_engine.h"
#include "download/download_list.h"
#include "download/speed_scheduler.h"
#include "xldl/xl_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fake_download {

// An engine in memory whose tasks report what the test sets. Each call is logged as "start a.zip",
// by the task's file name: the list's decisions are read off that log.
class FakeEngine : public DownloadEngine {
public:
    struct Task {
        EngineTaskParams params{};
        EngineTaskInfo info{};
        bool deleted = false;
    };

    XlTaskHandle createTask(const EngineTaskParams& params) const override {
        const std::string file = nameOf(params);
        log("create " + file);
        if (refuseCreate) {
            return nullptr;
        }
        Task task;
        task.params = params;
        task.info.status = kXlPaused;
        // What an earlier download left of the file, as the real engine finds it.
        if (const auto left = leftOver.find(file); left != leftOver.end()) {
            task.info = left->second;
        }
        tasks.push_back(task);
        return handleOf(tasks.size() - 1);
    }
    bool startTask(XlTaskHandle handle) const override {
        Task& task = at(handle);
        log("start " + nameOf(task.params));
        if (refuseStartWith >= 0) {
            task.info.status = kXlFailed;
            task.info.failureCode = refuseStartWith;
            return false;
        }
        task.info.status = kXlDownloading;
        return true;
    }
    void stopTask(XlTaskHandle handle) const override {
        Task& task = at(handle);
        log("stop " + nameOf(task.params));
        task.info.status = kXlPaused;
    }
    bool forceStopTask(XlTaskHandle handle) const override {
        Task& task = at(handle);
        log("force-stop " + nameOf(task.params));
        if (task.info.status == kXlDownloading || task.info.status == kXlStarting) {
            task.info.status = kXlPaused;
        }
        return true;
    }
    bool queryTaskInfoEx(XlTaskHandle handle, EngineTaskInfo& info) const override {
        const Task& task = at(handle);
        if (task.deleted || refuseQueries) {
            return false;
        }
        info = task.info;
        return true;
    }
    void delTempFile(const EngineTaskParams& params) const override {
        log("delete-temp " + nameOf(params) + " in " +
            xldl::fieldToUtf8(params.saveDir, kXlSaveDirChars).value_or(""));
    }
    void deleteTask(XlTaskHandle handle) const override {
        Task& task = at(handle);
        log("delete " + nameOf(task.params));
        task.deleted = true;
    }

    // The live task of a file, for the test to set what it reports.
    EngineTaskInfo& info(const std::string& file) {
        for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) {
            if (!task->deleted && nameOf(task->params) == file) {
                return task->info;
            }
        }
        static EngineTaskInfo none{};
        ADD_FAILURE() << "no task for " << file;
        return none;
    }
    void set(const std::string& file, int status, std::int64_t size = 0, std::int64_t done = 0) {
        EngineTaskInfo& reported = info(file);
        reported.status = status;
        reported.fileSize = size;
        reported.doneBytes = done;
    }
    const Task& created(std::size_t index) const { return tasks.at(index); }
    // The calls logged since the last look, which clears them.
    std::vector<std::string> calls() {
        std::vector<std::string> seen;
        seen.swap(calls_);
        return seen;
    }
    // The files started so far, in the order they were.
    std::vector<std::string> started() const { return started_; }

    static std::string nameOf(const EngineTaskParams& params) {
        return xldl::fieldToUtf8(params.fileName, kXlFileNameChars).value_or("?");
    }

    bool refuseCreate = false;
    int refuseStartWith = -1;  // a failure code for every start, or none
    bool refuseQueries = false;
    std::map<std::string, EngineTaskInfo> leftOver;

private:
    static XlTaskHandle handleOf(std::size_t index) {
        return reinterpret_cast<XlTaskHandle>(static_cast<std::uintptr_t>(index + 1));
    }
    Task& at(XlTaskHandle handle) const { return tasks.at(reinterpret_cast<std::uintptr_t>(handle) - 1); }
    void log(const std::string& call) const {
        calls_.push_back(call);
        if (call.starts_with("start ")) {
            started_.push_back(call.substr(6));
        }
    }

    mutable std::vector<Task> tasks;
    mutable std::vector<std::string> calls_;
    mutable std::vector<std::string> started_;
};

// The store as the list asks it for fresh addresses: it notes each question ("a.zip of N1"), and the test
// answers through the list.
class RecordingAddresses : public DownloadAddresses {
public:
    void renew(const DownloadTask& task) override { asked.push_back(task.fileName + " of " + task.orderNo); }
    std::vector<std::string> asked;
};

// A clock that shows what the test sets.
class FakeClock : public DownloadClock {
public:
    std::chrono::system_clock::time_point now() const override { return time; }
    std::chrono::system_clock::time_point time{std::chrono::seconds(1767323045)};  // 2026-01-02 03:04:05 UTC
};

// The wall and steady clocks the schedule is followed by, as the test moves them: time passing moves both,
// a clock that is set moves the wall clock alone.
class FakeScheduleClock : public ScheduleClock {
public:
    std::chrono::system_clock::time_point wallNow() const override { return wall; }
    std::chrono::steady_clock::time_point steadyNow() const override { return steady; }
    void pass(std::chrono::seconds time) {
        wall += time;
        steady += time;
    }
    std::chrono::system_clock::time_point wall{};
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
};

// What the list told its view, in order: "added a.zip 准备就绪", "changed a.zip 等待中", "removed a.zip",
// "cleared", "told ...", "offered ... at PATH", "finished a.zip".
class RecordingListener : public DownloadListener {
public:
    void taskAdded(const DownloadTask& task) override {
        heard.push_back("added " + task.fileName + " " + task.row.size);
    }
    void taskChanged(const DownloadTask& task) override {
        heard.push_back("changed " + task.fileName + " " + task.row.size);
        rows[task.fileName] = task.row;
    }
    void taskRemoved(const std::string& key) override { heard.push_back("removed " + key); }
    void listCleared() override { heard.push_back("cleared"); }
    void tellUser(const std::string& text) override {
        heard.push_back("told " + text);
        told.push_back(text);
    }
    void offerFile(const std::string& text, const std::string& path) override {
        heard.push_back("offered " + text + " at " + path);
    }
    void fileFinished(const DownloadTask& task) override { heard.push_back("finished " + task.fileName); }
    // Apart from what was heard: most tests look at the rows and messages alone.
    void noticeDesktop(const DownloadNotice& notice) override { notices.push_back(notice); }
    void downloadsRunning(bool now) override { running.push_back(now); }
    void downloadsEnded() override { ++ends; }

    // What was heard since the last look, which clears it.
    std::vector<std::string> events() {
        std::vector<std::string> seen;
        seen.swap(heard);
        return seen;
    }

    std::vector<std::string> heard;
    std::vector<std::string> told;
    std::vector<DownloadNotice> notices;
    std::vector<bool> running;  // each change, in order
    int ends = 0;
    std::map<std::string, DownloadRowView> rows;  // the last change of each
};

}  // namespace fake_download
