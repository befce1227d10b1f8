#include "task.h"

#include "http_headers.h"
#include "retry_policy.h"
#include "text.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace xldl {

namespace {

// Smaller files are not worth more than one connection per this many bytes.
constexpr int64_t kMinSegmentBytes = 256 * 1024;
// The first request asks for no more than the smallest segment: before the size is known, an open
// range would let the host send the whole file into the connection's buffers, to be thrown away where
// the first segment ends. The rest of the first segment is asked for once that answer is in.
constexpr int64_t kProbeBytes = kMinSegmentBytes;
// A worker that is done takes over half of the largest remainder, if that half is at least this big.
constexpr int64_t kMinSplitBytes = 1024 * 1024;
// A connection the speed limit paused this recently is not split: see splitLargest.
constexpr auto kHeldBackLately = std::chrono::seconds(1);
// A resume record is written this often while bytes arrive: what a crash loses is at most this much.
constexpr auto kCheckpointEvery = std::chrono::seconds(2);
// A server that keeps serving another file than the one begun is not followed forever.
constexpr int kMaxRestarts = 3;
constexpr int64_t kUnknownEnd = std::numeric_limits<int64_t>::max();
// More connections only help where one is held back (a per-connection cap, a long path): the first
// connection runs alone this long, and the others follow only if it brought less than this.
constexpr auto kJudgeWindow = std::chrono::milliseconds(50);
constexpr double kOneConnectionIsEnough = 128.0 * 1024 * 1024;
// A connection far slower than that shows it sooner: one that brought less than this in its first
// moments has the others follow at once, instead of holding the whole file to its pace for the window.
constexpr auto kFirstLook = std::chrono::milliseconds(10);
constexpr double kFarTooSlow = kOneConnectionIsEnough / 8;
// How often the callers see a check's progress.
constexpr auto kCheckReportEvery = std::chrono::milliseconds(50);
// Without a validator, a request that goes on from bytes in the part asks for up to this many of them
// again, and its answer must bring them back unchanged.
constexpr int64_t kProofBytes = 16 * 1024;

int failureOf(CURLcode result, long httpStatus) {
    switch (result) {
        case CURLE_HTTP_RETURNED_ERROR:
            if (httpStatus == 416) {
                return kXlFileCheckFailed;  // the file shrank under us
            }
            if (httpStatus == 401 || httpStatus == 403 || httpStatus == 404 || httpStatus == 410) {
                return kXlAddressRefused;  // the file may be there under a fresh address
            }
            return httpStatus >= 400 && httpStatus < 500 ? kXlInvalidAddress : kXlNoServer;
        case CURLE_OPERATION_TIMEDOUT:
            return kXlTimedOut;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kXlInvalidAddress;
        case CURLE_ABORTED_BY_CALLBACK:
            return kXlCancelled;
        case CURLE_WRITE_ERROR:
            return kXlWriteFileFailed;
        default:
            return kXlNoServer;
    }
}

double jitter() {
    static thread_local std::minstd_rand random(std::random_device{}());
    return std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

bool isHttpAddress(const std::string& url) {
    // A scheme alone names no host.
    auto withHost = [&](std::string_view scheme) {
        return url.size() > scheme.size() && startsWithNoCase(url, scheme);
    };
    return withHost("http://") || withHost("https://");
}

}  // namespace

// Cuts the file into nearly equal parts, the first ones taking a byte more each when it does not
// divide evenly. With 1000000 bytes and up to 8 segments, 1000000 / 262144 gives 3 segments: [0,
// 333334), [333334, 666667) and [666667, 1000000). A size of 0 gives one segment that is complete
// from the start.
std::vector<Segment> planSegments(int64_t size, int maxSegments) {
    if (size < 0) {
        return {Segment{0, kUnknownEnd}};
    }
    const int64_t count = std::clamp<int64_t>(size / kMinSegmentBytes, 1, std::max(1, maxSegments));
    std::vector<Segment> segments;
    for (int64_t i = 0; i < count; ++i) {
        segments.push_back(Segment{size / count * i + std::min(i, size % count),
                                   size / count * (i + 1) + std::min(i + 1, size % count)});
    }
    return segments;
}

// Rebuilds the segments from a record, with finished ranges as complete segments and the gaps as
// empty ones. For size 1000 and the range [200, 300) this gives [0, 200), [200, 300) with 100
// done, and [300, 1000). The ranges must be ascending, which decodeResumeState ensures.
std::vector<Segment> segmentsAround(int64_t size, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    std::vector<Segment> segments;
    int64_t next = 0;
    for (const auto& [begin, end] : ranges) {
        if (begin > next) {
            segments.push_back(Segment{next, begin});
        }
        segments.push_back(Segment{begin, end, end - begin});
        next = end;
    }
    if (next < size || segments.empty()) {
        segments.push_back(Segment{next, size});
    }
    return segments;
}

Task::Task(TaskSetup setup) : setup_(std::move(setup)) {}

Task::~Task() {
    dropAllWorkers();
}

void Task::start(TaskContext& ctx) {
    if (running() || phase_ == Phase::Finished) {
        return;
    }
    multi_ = ctx.multi;
    writer_ = ctx.writer;
    limiter_ = ctx.limiter;
    phase_ = Phase::Running;
    failure_ = 0;
    pauseReason_ = kXlPausedByCaller;
    receiving_ = false;
    retrying_ = false;
    probeFailures_ = 0;
    restarts_ = 0;
    checkFailures_ = 0;
    retryAt_ = ctx.now;
    lastProgressAt_ = ctx.now;
    lastCheckpointAt_ = ctx.now;
    meter_.reset();
    firstByteAt_.reset();
    lastJudged_ = {};
    splitJudged_ = false;
    oneIsEnough_ = false;
    for (Segment& s : segments_) {
        s.failures = 0;
        s.retryAt = {};
    }
    if (!setup_.url || !isHttpAddress(*setup_.url)) {
        fail(kXlInvalidAddress);
        return;
    }
    if (!setup_.fileName || !setup_.saveDir) {
        fail(kXlCreateFileFailed);
        return;
    }
    // Asked for a proxy the engine cannot use, it goes nowhere rather than straight to the server.
    if (ctx.settings.proxy.kind == ProxySetting::Kind::Unusable) {
        fail(kXlProxyTypeUnknown);
        return;
    }
    if (const int code = part_.openFolder(*setup_.saveDir, *setup_.fileName); code != 0) {
        fail(code);
        return;
    }
    if (const int code = part_.open(); code != 0) {
        if (code == kDiskFull) {
            pauseForDiskFull();
        } else {
            fail(code);
        }
        return;
    }
    // What an earlier task (or this one, before it stopped) still had to record is on disk first.
    if (writer_ != nullptr) {
        writer_->settle(part_.folderFd(), part_.fileName());
    }
    // The record on disk is the truth: it names only bytes that were synced before it was written. What
    // this task still remembers counts only while its part is whole.
    if (!resumeFromState() && (distrustMemory_ || segments_.empty() || size_ < 0 || part_.size() != size_)) {
        resetProgress();
        removeResumeState(part_.folderFd(), part_.fileName());
        if (const int code = part_.truncate(); code != 0) {
            fail(code);
            return;
        }
    }
    distrustMemory_ = false;
    checkpointedBytes_ = doneBytes_;
    if (!segments_.empty()) {
        takeRecordRoom();
    }
    if (allComplete()) {
        finish();
        return;
    }
    schedule(ctx);
}

bool Task::resumeFromState() {
    auto state = readResumeState(part_.folderFd(), part_.fileName());
    if (!state) {
        return false;
    }
    state->ranges = rangesToGoOnFrom(part_.fd(), *state, *setup_.url);
    if (state->ranges.empty()) {
        return false;
    }
    size_ = state->size;
    rangesOk_ = true;
    probeWithoutRange_ = false;
    etag_ = state->etag;
    lastModified_ = state->lastModified;
    learnLength();
    segments_ = segmentsAround(size_, state->ranges);
    doneBytes_ = state->doneBytes();
    confirmed_ = false;
    return true;
}

void Task::stop() {
    if (phase_ == Phase::Verifying) {
        // Every byte is recorded as written: the next start checks them again.
        check_.reset();
        phase_ = Phase::Running;
    }
    // What was counted as done must be in the part, and recorded, before a later start trusts it.
    if (phase_ == Phase::Running) {
        if (const int code = checkpoint(); code != 0) {
            if (code == kDiskFull) {
                pauseForDiskFull();
            } else {
                fail(code);
            }
            return;
        }
    }
    dropAllWorkers();
    part_.close();
    meter_.reset();
    if (phase_ == Phase::Running) {
        phase_ = Phase::Idle;
    }
}

void Task::reconnect(TaskContext& ctx) {
    if (phase_ != Phase::Running) {
        return;
    }
    stop();
    // Stopping may have failed the task (its record could not be written) or paused it for a full disk.
    if (phase_ == Phase::Idle) {
        start(ctx);
    }
}

int Task::segmentLimit() const {
    // Without a validator nothing ties the answers of several connections to one version of the file,
    // and a connection that takes over half of a segment starts where nothing is written yet: its
    // first bytes cannot be compared with the part. One connection goes through the file instead, and
    // every request it makes after the first begins over bytes the part holds.
    return rangesOk_ && hasValidator() ? std::clamp(setup_.maxSegments, 1, 16) : 1;
}

// Limits only the adding of workers; those already running are left alone. One connection runs
// until the file is confirmed and the first window has been judged slow.
int Task::workerLimit() const {
    return confirmed_ && splitJudged_ && !oneIsEnough_ ? segmentLimit() : 1;
}

void Task::judgeSplitting(SpeedMeter::Clock::time_point now) {
    if (!rangesOk_ || !firstByteAt_ || (splitJudged_ && !oneIsEnough_) ||
        now - lastJudged_.first < kJudgeWindow) {
        return;
    }
    const auto [since, bytesThen] = splitJudged_ ? lastJudged_ : std::pair{*firstByteAt_, bytesAtFirstByte_};
    const double seconds = std::chrono::duration<double>(now - since).count();
    const double rate = seconds > 0 ? static_cast<double>(doneBytes_ - bytesThen) / seconds : 0;
    const bool farTooSlow = !splitJudged_ && now - since >= kFirstLook && rate < kFarTooSlow;
    if (seconds < std::chrono::duration<double>(kJudgeWindow).count() && !farTooSlow) {
        return;
    }
    const bool fast = rate >= kOneConnectionIsEnough;
    // A per-connection cap often lets a burst through first: one slow window is enough to bring the
    // other connections in, and they stay.
    oneIsEnough_ = fast && (!splitJudged_ || oneIsEnough_);
    splitJudged_ = true;
    lastJudged_ = {now, doneBytes_};
}

void Task::schedule(TaskContext& ctx) {
    if (phase_ == Phase::Verifying && check_->outcome() != FileCheck::Outcome::Running) {
        concludeCheck(ctx);
    }
    if (phase_ != Phase::Running || ctx.now < retryAt_) {
        return;
    }
    if (segments_.empty()) {
        if (workers_.empty()) {
            const bool ranged = !probeWithoutRange_;
            addWorker(ctx, std::make_unique<Worker>(*this, -1, 0, ranged ? kProbeBytes - 1 : -1, ranged));
        }
        return;
    }
    judgeSplitting(ctx.now);
    bool waiting = false;
    while (phase_ == Phase::Running && static_cast<int>(workers_.size()) < workerLimit()) {
        auto idle = std::find_if(segments_.begin(), segments_.end(), [&](const Segment& s) {
            return s.owner == nullptr && !s.complete() && s.retryAt <= ctx.now;
        });
        waiting = waiting || std::any_of(segments_.begin(), segments_.end(), [&](const Segment& s) {
                      return s.owner == nullptr && !s.complete() && s.retryAt > ctx.now;
                  });
        if (idle != segments_.end()) {
            launch(ctx, static_cast<int>(idle - segments_.begin()));
        } else if (waiting || !rangesOk_ || !splitLargest(ctx)) {
            // A segment waiting for its next try is not taken over by splitting another.
            break;
        }
    }
}

void Task::launch(TaskContext& ctx, int index) {
    const Segment& segment = segments_[index];
    const bool bounded = rangesOk_ && size_ >= 0;
    // The server proves that it still serves the file begun by sending again what is already written.
    const int64_t from = segment.next() - (hasValidator() ? 0 : writtenBefore(segment.next(), kProofBytes));
    auto worker = std::make_unique<Worker>(*this, index, from, bounded ? segment.end - 1 : -1, true);
    segments_[index].owner = worker.get();
    addWorker(ctx, std::move(worker));
}

bool Task::splitLargest(TaskContext& ctx) {
    // Held back by the limit, a connection has the host's bytes up to its buffers' size waiting beyond
    // where it reads: cut short, it would throw them away for another connection to fetch again, and a
    // second connection brings nothing more under a limit that already holds the first one back.
    const auto splittable = [&](const Segment& s) {
        return s.owner != nullptr && ctx.now - s.owner->heldBackAt >= kHeldBackLately;
    };
    Segment* largest = nullptr;
    for (Segment& s : segments_) {
        if (splittable(s) && (largest == nullptr || s.end - s.next() > largest->end - largest->next())) {
            largest = &s;
        }
    }
    if (largest == nullptr || largest->end - largest->next() < 2 * kMinSplitBytes) {
        return false;
    }
    // The owner stops by itself at the new end: its body callback checks the end on every write.
    const int64_t middle = largest->next() + (largest->end - largest->next()) / 2;
    Segment upper{middle, largest->end};
    largest->end = middle;
    segments_.push_back(upper);
    launch(ctx, static_cast<int>(segments_.size() - 1));
    return true;
}

void Task::addWorker(TaskContext& ctx, std::unique_ptr<Worker> worker) {
    TransferSettings settings = ctx.settings;
    if (settings.maxBytesPerSecond > 0) {
        // Shared out by the highest possible number of connections, not the current one. With
        // 1000000 bytes and 8 segments each gets 125000. The floor of 1 is needed because 0 counts
        // as no limit in the test above.
        settings.maxBytesPerSecond = std::max<int64_t>(settings.maxBytesPerSecond / segmentLimit(), 1);
    }
    // A probe has no earlier version of the file to compare with, so it sends no validator.
    const std::string validator = worker->segment >= 0 ? ifRange() : std::string();
    int64_t expected = -1;
    if (worker->requestTo >= 0) {
        expected = worker->requestTo - worker->requestFrom + 1;
    } else if (size_ >= 0) {
        expected = size_ - worker->requestFrom;
    }
    if (!worker->configure(*setup_.url, setup_.referrer, setup_.stallSeconds, settings, validator,
                           expected) ||
        curl_multi_add_handle(ctx.multi, worker->easy()) != CURLM_OK) {
        // The worker is not in workers_ yet and is destroyed on return, so its segment must let go
        // of it here.
        if (worker->segment >= 0) {
            segments_[worker->segment].owner = nullptr;
        }
        fail(kXlNoServer);
        return;
    }
    workers_.push_back(std::move(worker));
}

void Task::dropWorker(Worker& worker) {
    if (worker.segment >= 0 && worker.segment < static_cast<int>(segments_.size()) &&
        segments_[worker.segment].owner == &worker) {
        segments_[worker.segment].owner = nullptr;
    }
    curl_multi_remove_handle(multi_, worker.easy());
    forgetLimited(worker);
    std::erase_if(workers_, [&](const std::unique_ptr<Worker>& w) { return w.get() == &worker; });
}

void Task::dropAllWorkers() {
    for (auto& worker : workers_) {
        curl_multi_remove_handle(multi_, worker->easy());
        forgetLimited(*worker);
    }
    workers_.clear();
    for (Segment& s : segments_) {
        s.owner = nullptr;
    }
}

void Task::resetProgress() {
    segments_.clear();
    size_ = -1;
    rangesOk_ = false;
    probeWithoutRange_ = false;
    doneBytes_ = 0;
    etag_.clear();
    lastModified_.clear();
    // With nothing kept from before, there is no earlier file that an answer would have to match.
    confirmed_ = true;
}

void Task::startOver() {
    if (++restarts_ > kMaxRestarts) {
        fail(kXlFileCheckFailed);
        return;
    }
    if (const int code = discardPart(); code != 0) {
        fail(code);
    }
}

int Task::discardPart() {
    dropAllWorkers();
    forgetState();
    resetProgress();
    checkpointedBytes_ = 0;
    return part_.truncate();
}

// Compares by tag when both sides have one, otherwise by date. With nothing to compare it answers
// true, so accept adds its own check for a 200 that carries no validator.
bool Task::sameFile(const Worker& worker) const {
    if (!etag_.empty() && !worker.etag.empty()) {
        return worker.etag == etag_;
    }
    if (!lastModified_.empty() && !worker.lastModified.empty()) {
        return worker.lastModified == lastModified_;
    }
    return true;
}

bool Task::contradictsLength(const Worker& worker, int64_t size) const {
    return size >= 0 && !worker.etag.empty() && worker.etag == lengthTag_ && size != taggedLength_;
}

bool Task::refuseLength(Worker& worker) {
    worker.lengthLies = true;
    return false;
}

void Task::learnLength() {
    if (!etag_.empty() && size_ >= 0 && etag_ != lengthTag_) {
        lengthTag_ = etag_;
        taggedLength_ = size_;
    }
}

std::string Task::ifRange() const {
    return validatorOf(etag_, lastModified_);
}

bool Task::hasValidator() const {
    return !ifRange().empty();
}

int64_t Task::writtenBefore(int64_t position, int64_t limit) const {
    int64_t from = position;
    for (bool extended = true; extended && position - from < limit;) {
        extended = false;
        for (const Segment& s : segments_) {
            if (s.begin < from && s.next() >= from) {
                from = std::max(s.begin, position - limit);
                extended = true;
                break;
            }
        }
    }
    return position - from;
}

bool Task::agreesWithPart(const char* data, size_t size, int64_t position) const {
    const int64_t end = position + static_cast<int64_t>(size);
    std::vector<char> held;
    for (const Segment& s : segments_) {
        const int64_t from = std::max(position, s.begin);
        const int64_t to = std::min(end, s.next());
        if (from >= to) {
            continue;
        }
        held.resize(static_cast<size_t>(to - from));
        if (part_.readAt(held.data(), held.size(), from) != 0 ||
            std::memcmp(held.data(), data + (from - position), held.size()) != 0) {
            return false;
        }
    }
    return true;
}

// The false result makes consume return 0, which libcurl reports as a mere write error. The code
// left in the worker tells onDone the real cause.
bool Task::reject(Worker& worker, int code) {
    worker.failCode = code;
    return false;
}

bool Task::accept(Worker& worker) {
    const int status = worker.status != 0 ? worker.status : static_cast<int>(worker.responseCode());
    const auto& range = worker.contentRange;
    if (worker.segment < 0) {
        // The first answer tells the size and whether the server serves ranges.
        if (status == 206) {
            if (!range || range->first != worker.requestFrom || range->total < 0) {
                return reject(worker, kXlPieceCheckFailed);
            }
            if (contradictsLength(worker, range->total)) {
                return refuseLength(worker);
            }
            size_ = range->total;
            rangesOk_ = true;
        } else if (status == 200) {
            if (contradictsLength(worker, worker.contentLength)) {
                return refuseLength(worker);
            }
            size_ = worker.contentLength;
            rangesOk_ = false;
            worker.requestTo = -1;
        } else {
            return reject(worker, kXlNoServer);
        }
        etag_ = worker.etag;
        lastModified_ = worker.lastModified;
        learnLength();
        segments_ = planSegments(size_, segmentLimit());
        if (rangesOk_) {
            // The answer ends where it says, which may be short of what was asked for, or where it was
            // asked to if it says more; the rest of the first segment is asked for next.
            worker.requestTo = std::min(worker.requestTo, range->last);
        }
        doneBytes_ = 0;
        if (const int code = part_.reserve(size_); code != 0) {
            return reject(worker, code);
        }
        takeRecordRoom();
        worker.segment = 0;
        segments_[0].owner = &worker;
        worker.streamPos = 0;
    } else if (status == 206) {
        if (!range) {
            return reject(worker, kXlPieceCheckFailed);
        }
        if (range->total != size_ || !sameFile(worker)) {
            if (contradictsLength(worker, range->total)) {
                return refuseLength(worker);
            }
            worker.restart = true;
            return false;
        }
        if (range->first != worker.requestFrom) {
            return reject(worker, kXlPieceCheckFailed);
        }
        // A host gives its validator with every range of a file it has one for: one that answers an
        // If-Range without it did not weigh the tag (a renewed address may lead to another host), and
        // nothing ties its bytes to the file begun. They are proven from here on as a host's without
        // validators are, each request asking again for bytes the part holds.
        if (hasValidator() && worker.etag.empty() && worker.lastModified.empty()) {
            etag_.clear();
            lastModified_.clear();
            worker.yielded = true;
            return false;
        }
        if (worker.requestTo >= 0) {
            worker.requestTo = std::min(worker.requestTo, range->last);
        }
        worker.streamPos = range->first;
    } else if (status == 200) {
        // The whole file from its first byte: usable by skipping what is already written, but only as the
        // task's one stream, and only when it is still the file begun. After an If-Range, a 200 without a
        // validator to compare says the file changed.
        const bool askedIfSame = !ifRange().empty();
        if ((worker.contentLength >= 0 && size_ >= 0 && worker.contentLength != size_) || !sameFile(worker) ||
            (askedIfSame && worker.etag.empty() && worker.lastModified.empty())) {
            if (contradictsLength(worker, worker.contentLength)) {
                return refuseLength(worker);
            }
            worker.restart = true;
            return false;
        }
        rangesOk_ = false;
        if (workers_.size() > 1) {
            worker.yielded = true;
            return false;
        }
        worker.requestTo = -1;
        worker.streamPos = 0;
    } else {
        return reject(worker, kXlNoServer);
    }
    worker.accepted = true;
    receiving_ = true;
    confirmed_ = true;
    return true;
}

// Moves a worker on to the segment that begins where its own ends, which keeps one open-ended
// answer useful across several segments. It refuses when the request had an end, or when the
// neighbour is complete or has an owner.
bool Task::adoptNext(Worker& worker) {
    Segment& current = segments_[worker.segment];
    // Only the task's one stream (a host without ranges) goes on into the next segment: an answer to a
    // range ends with its segment, and the next segment has a connection of its own.
    if (worker.requestTo >= 0) {
        return false;
    }
    const auto next = std::find_if(segments_.begin(), segments_.end(), [&](const Segment& s) {
        return s.owner == nullptr && s.begin == current.end && !s.complete();
    });
    if (next == segments_.end()) {
        return false;
    }
    current.owner = nullptr;
    next->owner = &worker;
    worker.segment = static_cast<int>(next - segments_.begin());
    return true;
}

size_t Task::consume(Worker& worker, const char* data, size_t size) {
    if (limiter_ != nullptr && !limiter_->take(size, &worker, this)) {
        worker.pausedByLimit = true;
        worker.heldBackAt = SpeedMeter::Clock::now();
        return CURL_WRITEFUNC_PAUSE;
    }
    if (!worker.accepted && !accept(worker)) {
        return 0;
    }
    if (!firstByteAt_) {
        firstByteAt_ = SpeedMeter::Clock::now();
        bytesAtFirstByte_ = doneBytes_;
    }
    size_t used = 0;
    while (used < size) {
        Segment& segment = segments_[worker.segment];
        const int64_t position = worker.streamPos;
        if (position < segment.next()) {
            const auto skip = static_cast<size_t>(std::min<int64_t>(size - used, segment.next() - position));
            // Only one connection runs without a validator: nothing it compares with waits unwritten.
            if (!hasValidator() && !agreesWithPart(data + used, skip, position)) {
                worker.restart = true;  // not the bytes written before: the file changed on the server
                return 0;
            }
            worker.streamPos += static_cast<int64_t>(skip);
            used += skip;
            continue;
        }
        if (position > segment.next()) {
            reject(worker, kXlPieceCheckFailed);
            return 0;
        }
        if (segment.complete() && adoptNext(worker)) {
            continue;
        }
        if (!wantsMore(worker)) {
            if (size_ < 0) {
                reject(worker, kXlFileCheckFailed);
                return 0;
            }
            worker.reachedEnd = true;
            return used;  // libcurl ends an answer whose bytes are not all taken
        }
        const int64_t end = worker.requestTo >= 0 ? std::min(segment.end, worker.requestTo + 1) : segment.end;
        const auto chunk = static_cast<size_t>(std::min<int64_t>(size - used, end - position));
        if (const int code = stage(worker, data + used, chunk, position); code != 0) {
            reject(worker, code);
            return 0;
        }
        segment.done += static_cast<int64_t>(chunk);
        segment.failures = 0;
        // Only a byte not held before is progress: a host that sends again what is already written, then
        // fails, is given up on like one that sends nothing.
        lastProgressAt_ = SpeedMeter::Clock::now();
        doneBytes_ += static_cast<int64_t>(chunk);
        worker.streamPos += static_cast<int64_t>(chunk);
        used += chunk;
    }
    // Its last wanted byte is in: the answer ends now, not when its next bytes come, which a host that
    // paces each connection may hold back for a while.
    if (size_ >= 0 && !wantsMore(worker) && !(segments_[worker.segment].complete() && adoptNext(worker)) &&
        answerGoesOn(worker)) {
        worker.reachedEnd = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

bool Task::wantsMore(const Worker& worker) const {
    return !segments_[worker.segment].complete() &&
           (worker.requestTo < 0 || worker.streamPos <= worker.requestTo);
}

bool Task::answerGoesOn(const Worker& worker) {
    int64_t end = -1;  // not known: until the connection closes
    if (worker.contentRange) {
        end = worker.contentRange->last + 1;
    } else if (worker.contentLength >= 0) {
        end = worker.contentLength;
    }
    return end < 0 || worker.streamPos < end;
}

int Task::stage(Worker& worker, const char* data, size_t size, int64_t position) {
    // The buffer holds one unbroken stretch of the file, so after a skip the old stretch is
    // written out first.
    if (!worker.staged.empty() && worker.stagedAt + static_cast<int64_t>(worker.staged.size()) != position) {
        if (const int code = flush(worker); code != 0) {
            return code;
        }
    }
    if (worker.staged.empty()) {
        // Sized by what is still to come of the file, known once the answer began; what is gathered
        // never outgrows it.
        const int64_t end = worker.requestTo >= 0 ? worker.requestTo + 1 : size_;
        const size_t limit = stageBytes(end >= 0 ? end - position : -1);
        if (size >= limit) {
            return part_.writeAt(data, size, position);  // a piece this big needs no gathering
        }
        if (limit > worker.stageLimit) {
            worker.stageLimit = limit;
            worker.staged.reserve(limit);
        }
        worker.stagedAt = position;
    } else if (worker.staged.size() + size > worker.stageLimit) {
        // The buffer is empty after the flush, so the call below takes the first branch and does
        // not recurse again.
        if (const int code = flush(worker); code != 0) {
            return code;
        }
        return stage(worker, data, size, position);
    }
    worker.staged.insert(worker.staged.end(), data, data + size);
    return worker.staged.size() >= worker.stageLimit ? flush(worker) : 0;
}

int Task::flush(Worker& worker) {
    if (worker.staged.empty()) {
        return 0;
    }
    const int code = part_.writeAt(worker.staged.data(), worker.staged.size(), worker.stagedAt);
    if (code != 0) {
        // Must run before the buffer is cleared, because the stretch to take back is computed from
        // its length.
        unwrite(worker.stagedAt, worker.stagedAt + static_cast<int64_t>(worker.staged.size()));
    }
    worker.staged.clear();
    return code;
}

// Takes back bytes that were counted but did not reach the part, and adds up doneBytes_ anew from
// the segments. A staged stretch can cross from one segment into the next through adoptNext, so
// all of them are checked.
void Task::unwrite(int64_t from, int64_t to) {
    // Staged bytes are the newest of their segments: a segment they reach ends, once more, where they
    // began.
    doneBytes_ = 0;
    for (Segment& s : segments_) {
        if (s.begin < to && s.next() > from) {
            // For segment [100, 500) with 300 done, a failed stretch from 250 to 400 leaves 150
            // done. A segment that begins after `from` goes back to 0.
            s.done = std::max<int64_t>(0, from - s.begin);
        }
        doneBytes_ += s.done;
    }
}

// Goes on after a failure, so that the other workers' bytes are either written or taken back too;
// the first code is the one returned.
int Task::flushAll() {
    int failed = 0;
    for (auto& worker : workers_) {
        if (const int code = flush(*worker); code != 0 && failed == 0) {
            failed = code;
        }
    }
    return failed;
}

void Task::onDone(TaskContext& ctx, Worker& worker, CURLcode result) {
    if (phase_ != Phase::Running) {
        dropWorker(worker);
        return;
    }
    if (const int code = flush(worker); code != 0 && worker.failCode == 0) {
        worker.failCode = code;
    }
    if (result == CURLE_OK && !worker.accepted && worker.failCode == 0 && !worker.yielded) {
        accept(worker);  // an empty body never reached the body callback
    }
    const int failCode = worker.failCode;
    const bool restart = worker.restart;
    const bool lengthLies = worker.lengthLies;
    const bool yielded = worker.yielded;
    const bool probe = worker.segment < 0;
    const bool reachedEnd = worker.reachedEnd;
    // Every byte it asked for (or all its answer said it had) is in.
    const bool answered = worker.accepted && worker.requestTo >= 0 && worker.streamPos > worker.requestTo;
    const long httpStatus = worker.responseCode();
    const auto retryAfter = worker.retryAfter;
    const int segmentIndex = worker.segment;
    const bool unsized = size_ < 0;
    const bool loginRefused = worker.proxyRefusedLogin(result);
    dropWorker(worker);

    if (restart) {
        startOver();
        return;
    }
    if (failCode == kDiskFull) {
        pauseForDiskFull();
        return;
    }
    if (failCode != 0) {
        fail(failCode);
        return;
    }
    if (loginRefused) {
        fail(kXlProxyAuthFailed);  // trying again brings the same answer
        return;
    }
    if (lengthLies) {
        // Not believed, and no reason to start over either: the host may yet answer as it did first. If it
        // never does, the task fails as for a file whose size changed.
        retryLater(ctx, segmentIndex, kXlFileCheckFailed, retryAfter);
        return;
    }
    if (yielded) {
        return;
    }
    if (result == CURLE_OK && unsized && segmentIndex >= 0) {
        // Without a size, the end of the answer is the end of the file.
        size_ = doneBytes_;
        segments_[segmentIndex].end = segments_[segmentIndex].next();
    }
    // Every byte of the segment is in, whatever became of the answer after them: a host that announced
    // more than it brings leaves its connection to be closed or to fall silent, with nothing left to ask.
    if (segmentIndex >= 0 && segments_[segmentIndex].complete()) {
        if (allComplete()) {
            finish();
        }
        return;
    }
    if (reachedEnd || result == CURLE_OK) {
        if (answered) {
            return;  // the rest of the segment is asked for at once
        }
        retryLater(ctx, segmentIndex, kXlNoServer,
                   std::nullopt);  // the answer ended before the bytes it said it had
        return;
    }
    if (result == CURLE_HTTP_RETURNED_ERROR && httpStatus == 416) {
        if (probe && !probeWithoutRange_) {
            // An empty file has no byte range to serve; ask for it plainly.
            probeWithoutRange_ = true;
        } else if (!probe) {
            startOver();  // the file shrank under us
        } else {
            fail(kXlFileCheckFailed);
        }
        return;
    }
    if (isTransient(result, httpStatus)) {
        retryLater(ctx, segmentIndex, result == CURLE_OPERATION_TIMEDOUT ? kXlTimedOut : kXlNoServer,
                   retryAfter);
        return;
    }
    fail(failureOf(result, httpStatus));
}

void Task::retryLater(TaskContext& ctx, int segment, int code,
                      std::optional<std::chrono::seconds> retryAfter) {
    // Counts from the last body bytes of any connection, so one failing segment does not end a
    // task that still progresses elsewhere.
    if (ctx.now - lastProgressAt_ >= setup_.giveUpAfter) {
        fail(code);
        return;
    }
    // A failing segment delays only itself, while a failed probe sets retryAt_, which holds back
    // the whole of schedule.
    const bool ofSegment = segment >= 0 && segment < static_cast<int>(segments_.size());
    int& failures = ofSegment ? segments_[segment].failures : probeFailures_;
    ++failures;
    retrying_ = true;
    const auto when = ctx.now + retryDelay(failures, setup_.longestRetryDelay, retryAfter, jitter());
    (ofSegment ? segments_[segment].retryAt : retryAt_) = when;
}

// An unknown size or an empty list is not complete, although all_of alone would answer true for no
// segments.
bool Task::allComplete() const {
    return size_ >= 0 && !segments_.empty() &&
           std::all_of(segments_.begin(), segments_.end(), [](const Segment& s) { return s.complete(); });
}

void Task::finish() {
    if (const int code = flushAll(); code != 0) {
        if (code == kDiskFull) {
            pauseForDiskFull();
        } else {
            fail(code);
        }
        return;
    }
    dropAllWorkers();
    if (!setup_.sha256.empty()) {
        beginCheck();
    } else {
        takeFinalName();
    }
}

void Task::beginCheck() {
    // Recorded first: a run cut short during the check checks again instead of downloading again.
    if (doneBytes_ != checkpointedBytes_) {
        checkpoint();
    }
    UniqueFd fd(::fcntl(part_.fd(), F_DUPFD_CLOEXEC, 0));
    if (!fd) {
        fail(kXlReadFileFailed);
        return;
    }
    phase_ = Phase::Verifying;
    meter_.reset();
    CURLM* multi = multi_;
    check_ = std::make_unique<FileCheck>(std::move(fd), size_, setup_.sha256, [multi] {
        if (multi != nullptr) {
            curl_multi_wakeup(multi);
        }
    });
}

void Task::concludeCheck(TaskContext& ctx) {
    const FileCheck::Outcome outcome = check_->outcome();
    check_.reset();
    phase_ = Phase::Running;
    if (outcome == FileCheck::Outcome::Match) {
        takeFinalName();
        return;
    }
    if (outcome == FileCheck::Outcome::ReadFailed) {
        fail(kXlReadFileFailed);
        return;
    }
    // Not the store's bytes, from whichever range: none of them is kept, and the file comes once more
    // from its first byte.
    const int64_t size = size_;
    if (const int code = discardPart(); code != 0) {
        fail(code);
        return;
    }
    if (++checkFailures_ >= 2) {
        size_ = size;
        fail(kXlFileCheckFailed);
        return;
    }
    receiving_ = true;
    retrying_ = false;
    probeFailures_ = 0;
    retryAt_ = ctx.now;
    lastProgressAt_ = ctx.now;
    firstByteAt_.reset();
    lastJudged_ = {};
    splitJudged_ = false;
    oneIsEnough_ = false;
}

void Task::takeFinalName() {
    if (const int code = part_.complete(); code != 0) {
        if (code == kDiskFull) {
            // The sync failed: what this task counted may not all be on disk, only what was recorded.
            distrustMemory_ = true;
            pauseForDiskFull();
        } else {
            fail(code);
        }
        return;
    }
    forgetState();
    phase_ = Phase::Finished;
}

// Leaves the part file and its record in the folder, so that a later start can pick them up.
// Staged bytes are dropped with the workers.
void Task::fail(int code) {
    dropAllWorkers();
    part_.close();
    phase_ = Phase::Failed;
    failure_ = code;
}

void Task::pauseForDiskFull() {
    // Whatever else is staged goes in if it fits; what does not is taken back, and the rest is recorded.
    checkpoint();
    dropAllWorkers();
    part_.close();
    meter_.reset();
    phase_ = Phase::Idle;
    pauseReason_ = kXlPausedDiskFull;
}

void Task::forgetState() {
    // Goes through the writer when there is one, so that a record still waiting in its queue
    // cannot appear after the removal.
    if (writer_ != nullptr) {
        writer_->remove(part_.folderFd(), part_.fileName());
    } else {
        removeResumeState(part_.folderFd(), part_.fileName());
    }
}

// Writes out staged bytes and queues a record of what the part then holds. Bytes whose write
// failed have been taken back by then, so the record does not name them. Even when no record can
// be made, the result of the flush is returned.
int Task::checkpoint() {
    const int flushed = flushAll();
    if (size_ < 0 || segments_.empty() || !part_.isOpen() || writer_ == nullptr) {
        return flushed;
    }
    ResumeState state;
    state.url = setup_.url.value_or("");
    state.size = size_;
    state.etag = etag_;
    state.lastModified = lastModified_;
    // Splitting appends segments out of file order. A copy is sorted because workers refer to
    // segments_ by index.
    std::vector<Segment> written = segments_;
    std::sort(written.begin(), written.end(),
              [](const Segment& a, const Segment& b) { return a.begin < b.begin; });
    for (const Segment& s : written) {
        if (s.done <= 0) {
            continue;
        }
        // Touching stretches become one, as the decoder demands. Two full halves [0, 100) and
        // [100, 200) give 0-200; with only 60 done in the first they give 0-60 and 100-200.
        if (!state.ranges.empty() && state.ranges.back().second == s.begin) {
            state.ranges.back().second = s.next();
        } else {
            state.ranges.emplace_back(s.begin, s.next());
        }
    }
    writer_->write(part_.fd(), part_.folderFd(), part_.fileName(), std::move(state));
    checkpointedBytes_ = doneBytes_;
    return flushed;
}

void Task::takeRecordRoom() {
    // Later records overwrite the file in place: one that is there before the disk fills still takes
    // the progress made until then.
    checkpoint();
}

// Compares addresses without following the pointer, so it may be asked about a worker that is
// already destroyed.
bool Task::hasWorker(const Worker* worker) const {
    return std::any_of(workers_.begin(), workers_.end(), [&](const auto& w) { return w.get() == worker; });
}

void Task::sample(SpeedMeter::Clock::time_point now) {
    meter_.sample(now, doneBytes_);
    // Skips the record when nothing has changed since the last one, which spares a sync.
    if (phase_ == Phase::Running && doneBytes_ != checkpointedBytes_ &&
        now - lastCheckpointAt_ >= kCheckpointEvery) {
        lastCheckpointAt_ = now;
        if (const int code = checkpoint(); code == kDiskFull) {
            pauseForDiskFull();
        } else if (code != 0) {
            fail(code);
        }
    }
}

void Task::dropStalled(TaskContext& ctx) {
    // Collected first because onDone removes workers from the list being walked. It can also drop
    // all of them, so each is looked up again before use.
    std::vector<Worker*> stalled;
    for (auto& worker : workers_) {
        // A worker held by the speed limit is silent by our own choice and not stalled.
        if (!worker->pausedByLimit &&
            ctx.now - worker->lastActivity > std::chrono::seconds(setup_.stallSeconds)) {
            stalled.push_back(worker.get());
        }
    }
    for (Worker* worker : stalled) {
        if (phase_ == Phase::Running && hasWorker(worker)) {
            onDone(ctx, *worker, CURLE_OPERATION_TIMEDOUT);
        }
    }
}

std::optional<SpeedMeter::Clock::time_point> Task::wakeAfter(SpeedMeter::Clock::time_point now) const {
    if (phase_ == Phase::Verifying) {
        return now + kCheckReportEvery;
    }
    if (phase_ != Phase::Running) {
        return std::nullopt;
    }
    std::optional<SpeedMeter::Clock::time_point> earliest;
    const auto consider = [&](SpeedMeter::Clock::time_point when) {
        if (when > now && (!earliest || when < *earliest)) {
            earliest = when;
        }
    };
    consider(retryAt_);
    for (const Segment& s : segments_) {
        if (s.owner == nullptr && !s.complete()) {
            consider(s.retryAt);
        }
    }
    if (rangesOk_ && firstByteAt_ && !splitJudged_) {
        consider(*firstByteAt_ + kFirstLook);
        consider(std::max(*firstByteAt_, lastJudged_.first) + kJudgeWindow);
    }
    return earliest;
}

bool Task::waitsForAllowance() const {
    return std::any_of(workers_.begin(), workers_.end(), [](const auto& w) { return w->pausedByLimit; });
}

void Task::resumeLimited(TaskContext& ctx, Worker& worker) {
    if (!worker.pausedByLimit) {
        return;
    }
    worker.pausedByLimit = false;
    worker.lastActivity = SpeedMeter::Clock::now();
    // The bytes held back are handed over within the call, so an end the body callback asks for then
    // (its last wanted byte in, a failed write) comes back here and never reaches the multi handle.
    if (const CURLcode result = curl_easy_pause(worker.easy(), CURLPAUSE_CONT); result != CURLE_OK) {
        onDone(ctx, worker, result);
    }
}

void Task::forgetLimited(Worker& worker) {
    if (limiter_ != nullptr) {
        limiter_->forget(&worker);
    }
}

TaskReport Task::report() const {
    TaskReport report;
    switch (phase_) {
        case Phase::Idle:
            report.status = kXlPaused;
            report.pauseReason = pauseReason_;
            break;
        case Phase::Running:
            // A task waiting to try its server again is under way, and can be paused or deleted as such.
            report.status = receiving_ || retrying_ ? kXlDownloading : kXlStarting;
            report.speed = meter_.bytesPerSecond();
            break;
        case Phase::Verifying:
            report.status = kXlVerifying;
            report.checked = check_->checked();
            break;
        case Phase::Finished:
            report.status = kXlFinished;
            break;
        case Phase::Failed:
            report.status = kXlFailed;
            report.failureCode = failure_;
            break;
    }
    report.size = size_;
    report.done = doneBytes_;
    report.systemError = part_.lastErrno();
    return report;
}

}  // namespace xldl
