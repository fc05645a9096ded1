#include "mailer/zip/ZipWriter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "mailer/zip/EntryDeflater.h"
#include "mailer/zip/ZipOutput.h"
#include "mailer/zip/ZipRecords.h"

namespace {

// Deflated blocks of entries that wait for their turn to be written, all together; and the blocks of the
// entry being written that the output has not taken yet (a stored entry is read faster than any disk
// writes it). Together they bound the memory, however large the entries.
constexpr std::size_t kWaitingBudget = 32u << 20;
constexpr std::size_t kStreamingBudget = 4u << 20;

}  // namespace

struct ZipArchive {
    std::unique_ptr<ZipOutput> output;
    std::vector<ZipEntryRecord> directory;
    ZRESULT stickyError = ZR_OK;
    bool finished = false;
};

void ZipArchiveDeleter::operator()(ZipArchive* archive) const {
    delete archive;
}

ZipSource ZipSource::File(std::string name, std::string path) {
    ZipSource source;
    source.name = std::move(name);
    source.kind = Kind::File;
    source.path = std::move(path);
    return source;
}

ZipSource ZipSource::Handle(std::string name, int fd) {
    ZipSource source;
    source.name = std::move(name);
    source.kind = Kind::Handle;
    source.fd = fd;
    return source;
}

ZipSource ZipSource::Memory(std::string name, const void* data, std::size_t length) {
    ZipSource source;
    source.name = std::move(name);
    source.kind = Kind::Memory;
    source.data = data;
    source.length = length;
    return source;
}

ZipSource ZipSource::Folder(std::string name) {
    ZipSource source;
    source.name = std::move(name);
    source.kind = Kind::Folder;
    return source;
}

namespace {

ZipArchiveHandle Opened(std::unique_ptr<ZipOutput> output, ZRESULT result) {
    ZipStoreResult(result);
    if (!output)
        return nullptr;
    ZipArchiveHandle archive(new ZipArchive);
    archive->output = std::move(output);
    return archive;
}

/// The archive name: "/" as separator, a folder's name ending in "/". Empty when it cannot be one.
std::string ArchiveName(const ZipSource& source) {
    std::string name = source.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (source.kind == ZipSource::Kind::Folder && !name.empty() && name.back() != '/')
        name += '/';
    if (name.size() > 0xFFFF || !IsValidUtf8(name))
        return {};
    return name;
}

/// One entry on its way from a worker to the writer.
struct Job {
    ZipEntryRecord record;
    bool opened = false;
    bool done = false;
    ZRESULT result = ZR_OK;
    std::deque<std::string> blocks;
    std::size_t counted = 0;  // bytes of `blocks` queued before the entry's turn
    std::size_t queued = 0;   // bytes of `blocks`
};

/// Workers open, read and deflate entries in any order; the calling thread writes them in order.
class Pipeline {
  public:
    Pipeline(ZipArchive& archive, const std::vector<ZipSource>& sources)
        : m_archive(archive), m_sources(sources), m_jobs(sources.size()) {}

    std::vector<ZRESULT> Run(unsigned threads) {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([this] { Work(); });
        std::vector<ZRESULT> results(m_jobs.size(), ZR_OK);
        for (std::size_t index = 0; index < m_jobs.size(); ++index) {
            results[index] = m_archive.stickyError != ZR_OK ? ZR_FAILED : WriteEntry(m_jobs[index]);
            std::lock_guard lock(m_mutex);
            if (m_archive.stickyError != ZR_OK)
                m_abort = true;
            m_waiting -= m_jobs[index].counted;
            m_jobs[index].counted = 0;
            m_jobs[index].blocks.clear();
            m_head = index + 1;
            m_changed.notify_all();
        }
        for (std::thread& worker : workers)
            worker.join();
        return results;
    }

  private:
    void Work() {
        EntryDeflater deflater;
        for (;;) {
            std::size_t index;
            {
                std::lock_guard lock(m_mutex);
                if (m_abort || m_next >= m_jobs.size())
                    return;
                index = m_next++;
            }
            Job& job = m_jobs[index];
            ZipEntryRecord record;
            record.name = ArchiveName(m_sources[index]);
            ZRESULT result = record.name.empty() ? ZR_ARGS : deflater.Open(m_sources[index], record);
            {
                std::lock_guard lock(m_mutex);
                job.record = record;
                job.opened = true;
                if (result != ZR_OK)
                    Finish(job, result);
            }
            if (result != ZR_OK)
                continue;
            result = deflater.Run(record, [&](std::string&& block) { return Hand(index, std::move(block)); });
            std::lock_guard lock(m_mutex);
            job.record = record;
            Finish(job, result);
        }
    }

    void Finish(Job& job, ZRESULT result) {
        job.result = result;
        job.done = true;
        m_changed.notify_all();
    }

    /// Queues a block of entry `index`, waiting while the budget of its kind is full. False when the
    /// archive has failed.
    bool Hand(std::size_t index, std::string&& block) {
        const std::size_t bytes = block.capacity();  // what it holds, not what it says
        std::unique_lock lock(m_mutex);
        Job& job = m_jobs[index];
        m_changed.wait(lock, [&] {
            return m_abort ||
                   (index == m_head ? job.queued < kStreamingBudget : m_waiting + bytes <= kWaitingBudget);
        });
        if (m_abort)
            return false;
        job.queued += bytes;
        if (index != m_head) {
            m_waiting += bytes;
            m_jobs[index].counted += bytes;
        }
        m_jobs[index].blocks.push_back(std::move(block));
        m_changed.notify_all();
        return true;
    }

    /// Takes the queued blocks of the entry being written; false once it is done and drained.
    bool TakeBlocks(Job& job, std::deque<std::string>& taken, ZipEntryRecord& record, ZRESULT& result) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return job.done || !job.blocks.empty(); });
        taken.swap(job.blocks);
        m_waiting -= job.counted;
        job.counted = 0;
        job.queued = 0;
        m_changed.notify_all();
        record = job.record;
        result = job.result;
        return !taken.empty() || !job.done;
    }

    ZRESULT Fail(ZRESULT error) {
        m_archive.stickyError = error;
        return error;
    }

    ZRESULT WriteEntry(Job& job) {
        ZipOutput& output = *m_archive.output;
        ZipEntryRecord record;
        ZRESULT result = ZR_OK;
        std::deque<std::string> taken;
        bool more = TakeBlocks(job, taken, record, result);
        if (!more && result != ZR_OK)
            return result;  // nothing of it was written

        // An entry complete before its turn gets its final header at once; others are patched later, or
        // followed by a data descriptor where the output cannot be re-positioned.
        const bool streamed = more || !output.Seekable();
        record.localOffset = output.Size();
        if (streamed) {
            ZipEntryRecord announced = record;
            announced.flags |= kFlagDataDescriptor;
            announced.crc = 0;
            announced.compressedSize = announced.uncompressedSize = 0;
            if (!output.Append(LocalHeader(announced)))
                return Fail(ZR_WRITE);
        } else if (!output.Append(LocalHeader(record))) {
            return Fail(ZR_WRITE);
        }
        for (;;) {
            for (const std::string& block : taken)
                if (!output.Append(block))
                    return Fail(ZR_WRITE);
            taken.clear();
            if (!more)
                break;
            const std::uint64_t offset = record.localOffset;
            more = TakeBlocks(job, taken, record, result);
            record.localOffset = offset;
        }
        if (result != ZR_OK) {
            // A source that failed half-way is taken out again; where that is impossible the archive is lost.
            if (!output.Seekable() || !output.Truncate(record.localOffset))
                Fail(result);
            return result;
        }
        if (streamed && output.Seekable()) {
            if (!output.WriteAt(record.localOffset, LocalHeader(record)))
                return Fail(ZR_WRITE);
        } else if (streamed) {
            record.flags |= kFlagDataDescriptor;
            if (!output.Append(DataDescriptor(record)))
                return Fail(ZR_WRITE);
        }
        m_archive.directory.push_back(std::move(record));
        return ZR_OK;
    }

    ZipArchive& m_archive;
    const std::vector<ZipSource>& m_sources;
    std::vector<Job> m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;     // next entry a worker takes
    std::size_t m_head = 0;     // entry being written
    std::size_t m_waiting = 0;  // bytes queued by entries before their turn
    bool m_abort = false;
};

ZRESULT Refusal(ZipArchive* archive) {
    if (archive == nullptr)
        return ZR_ARGS;
    if (archive->finished)
        return ZR_ENDED;
    if (archive->stickyError != ZR_OK)
        return ZR_FAILED;
    return ZR_OK;
}

}  // namespace

ZipArchiveHandle ZipOpenForWriting(const std::string& path) {
    ZRESULT result = ZR_OK;
    auto output = ZipOutput::ToFile(path, result);
    return Opened(std::move(output), result);
}

ZipArchiveHandle ZipOpenForWriting(int fd) {
    ZRESULT result = ZR_OK;
    auto output = ZipOutput::ToDescriptor(fd, result);
    return Opened(std::move(output), result);
}

ZipArchiveHandle ZipOpenForWriting(void* buffer, std::size_t length) {
    ZRESULT result = ZR_OK;
    auto output = ZipOutput::ToMemory(buffer, length, result);
    return Opened(std::move(output), result);
}

ZRESULT ZipAddEntry(ZipArchive* archive, const ZipSource& source) {
    return ZipAddEntries(archive, {source}, 1).front();
}

std::vector<ZRESULT> ZipAddEntries(ZipArchive* archive, const std::vector<ZipSource>& sources,
                                   unsigned threads) {
    if (sources.empty())
        return {};
    if (const ZRESULT refusal = Refusal(archive); refusal != ZR_OK)
        return std::vector<ZRESULT>(sources.size(), ZipStoreResult(refusal));
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, sources.size()));
    std::vector<ZRESULT> results = Pipeline(*archive, sources).Run(threads);
    ZipStoreResult(results.back());
    return results;
}

ZRESULT ZipFinish(ZipArchive* archive) {
    if (const ZRESULT refusal = Refusal(archive); refusal != ZR_OK && refusal != ZR_FAILED)
        return ZipStoreResult(refusal);
    archive->finished = true;
    ZipOutput& output = *archive->output;
    bool ok = archive->stickyError == ZR_OK;
    const std::uint64_t directoryOffset = output.Size();
    for (const ZipEntryRecord& record : archive->directory) {
        if (!ok)
            break;
        ok = output.Append(CentralRecord(record));
    }
    if (ok)
        ok = output.Append(
            EndRecords(archive->directory.size(), output.Size() - directoryOffset, directoryOffset));
    ok = output.Close() && ok;
    if (archive->stickyError != ZR_OK)
        return ZipStoreResult(archive->stickyError);
    return ZipStoreResult(ok ? ZR_OK : ZR_WRITE);
}

ZRESULT ZipGetMemory(ZipArchive* archive, const char** data, std::size_t* size) {
    if (archive == nullptr || data == nullptr || size == nullptr)
        return ZipStoreResult(ZR_ARGS);
    if (!archive->output->IsMemory())
        return ZipStoreResult(ZR_NOTMMAP);
    *data = archive->output->Memory();
    *size = static_cast<std::size_t>(archive->output->Size());
    return ZipStoreResult(ZR_OK);
}
