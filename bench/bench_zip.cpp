// Packing time of the ZIP writer against `zip -q -8 -X` and Python's zipfile at level 8.
//
//   bench_zip [--pages N] [--workbook-mib M] [--runs R] [--keep]
//
// Makes a report-shaped folder in a temporary folder: N small UTF-16 pages (default 3000, 2 to 24 KiB) in
// Report_files/ and one workbook-like UTF-16 SpreadsheetML file of M MiB (500). Each tool packs the same
// files in the same (sorted) order: the pages alone, then the workbook alone, R times in turn (1). Prints
// one line per set with the median times and our time over theirs (and a line of minima when R > 1);
// the floor of the workbook, zlib's own level-8 deflate of it in memory with nothing else, since one
// deflate stream cannot be shared out among cores; the writer's peak RSS; and last
// "<T>x zip -8 time, <P>x python zipfile time, entries identical: yes|no", T and P being our median time
// over theirs for both sets together; "identical" compares every entry's compressed bytes with those of
// Python's zipfile and the workbook's with the floor's, both zlib's raw deflate at level 8.

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "mailer/zip/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    int pages = 3000;
    long workbookMiB = 500;
    int runs = 1;
    bool keep = false;
};

void AppendUtf16(std::string& out, const std::string& ascii) {
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
}

void MakePages(const fs::path& folder, int pages) {
    std::mt19937 random(7);
    fs::create_directories(folder / "Report_files");
    for (int i = 0; i < pages; ++i) {
        std::string page = "\xFF\xFE";
        AppendUtf16(page, "<html><head><meta charset=\"utf-16\"><title>Content " + std::to_string(i) +
                              "</title></head><body><table>\r\n");
        const std::size_t target = 2048 + random() % (22 * 1024);
        while (page.size() < target)
            AppendUtf16(page, "<tr><td>PLAYER" + std::to_string(random() % 200) + "</td><td>" +
                                  std::to_string(random() % 1000) + "</td><td>" +
                                  std::to_string(random() % 100000) + " s</td></tr>\r\n");
        AppendUtf16(page, "</table></body></html>\r\n");
        char name[64];
        std::snprintf(name, sizeof name, "Report_files/content%05d.html", i);
        std::ofstream(folder / name, std::ios::binary) << page;
    }
}

void MakeWorkbook(const fs::path& path, long mib) {
    std::mt19937 random(11);
    std::ofstream out(path, std::ios::binary);
    std::string block = "\xFF\xFE";
    AppendUtf16(block, "<?xml version=\"1.0\"?>\r\n<Workbook><Worksheet ss:Name=\"Sheet1\"><Table>\r\n");
    const std::size_t total = static_cast<std::size_t>(mib) << 20;
    std::size_t written = 0;
    while (written < total) {
        AppendUtf16(block, "<Row><Cell><Data ss:Type=\"String\">PLAYER" + std::to_string(random() % 200) +
                               "</Data></Cell><Cell><Data ss:Type=\"Number\">" +
                               std::to_string(random() % 5000) +
                               "</Data></Cell><Cell><Data ss:Type=\"Number\">" +
                               std::to_string(random() % 1000000) + "</Data></Cell></Row>\r\n");
        if (block.size() >= (1 << 20) || written + block.size() >= total) {
            const std::size_t n = std::min(block.size(), total - written);
            out.write(block.data(), static_cast<std::streamsize>(n));
            written += n;
            block.clear();
        }
    }
}

/// The files below `folder`, as names relative to it, sorted.
std::vector<std::string> ListFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

double RunShell(const std::string& command) {
    const auto start = bench::Clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return bench::SecondsSince(start);
}

double PackOurs(const fs::path& folder, const std::vector<std::string>& names, const fs::path& archive) {
    const auto start = bench::Clock::now();
    ZipArchiveHandle zip = ZipOpenForWriting(archive.string());
    std::vector<ZipSource> sources;
    for (const std::string& name : names)
        sources.push_back(ZipSource::File(name, (folder / name).string()));
    for (ZRESULT result : ZipAddEntries(zip.get(), sources))
        if (result != ZR_OK)
            std::fprintf(stderr, "entry failed: 0x%08x\n", result);
    if (ZipFinish(zip.get()) != ZR_OK)
        std::fprintf(stderr, "finish failed\n");
    return bench::SecondsSince(start);
}

/// Every entry's compressed bytes, in archive order (local headers walked from the start).
std::vector<std::string> EntryData(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    std::vector<std::string> entries;
    unsigned char header[30];
    while (in.read(reinterpret_cast<char*>(header), 30) && std::memcmp(header, "PK\x03\x04", 4) == 0) {
        auto u16 = [&](int at) { return static_cast<unsigned>(header[at] | header[at + 1] << 8); };
        auto u32 = [&](int at) { return static_cast<std::uint64_t>(u16(at) | u16(at + 2) << 16); };
        const unsigned nameLength = u16(26), extraLength = u16(28);
        std::string extra(nameLength + extraLength, '\0');
        in.read(extra.data(), static_cast<std::streamsize>(extra.size()));
        std::uint64_t size = u32(18);
        if (size == 0xFFFFFFFFu) {  // ZIP64 field: uncompressed, then compressed size
            const auto* field = reinterpret_cast<const unsigned char*>(extra.data() + nameLength + 4 + 8);
            size = 0;
            for (int i = 7; i >= 0; --i)
                size = size << 8 | field[i];
        }
        if ((u16(6) & 8) != 0)
            return {};  // no walking past data descriptors
        std::string data(size, '\0');
        in.read(data.data(), static_cast<std::streamsize>(size));
        entries.push_back(std::move(data));
    }
    return entries;
}

/// zlib's own raw deflate of `data` at level 8, with nothing else: no reading, no checksum, no hand-off.
/// Returns its seconds; `deflated` gets the stream.
double DeflateFloor(const std::string& data, std::string& deflated) {
    z_stream stream{};
    deflateInit2(&stream, 8, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    deflated.assign(deflateBound(&stream, data.size()), '\0');
    constexpr std::size_t kChunk = 1u << 30;  // counts of one call are 32-bit
    std::size_t offered = 0;
    int status = Z_OK;
    const auto start = bench::Clock::now();
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            const std::size_t n = std::min(data.size() - offered, kChunk);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()) + offered);
            stream.avail_in = static_cast<uInt>(n);
            offered += n;
        }
        if (stream.avail_out == 0) {
            stream.next_out = reinterpret_cast<Bytef*>(deflated.data()) + stream.total_out;
            stream.avail_out = static_cast<uInt>(std::min(deflated.size() - stream.total_out, kChunk));
        }
        status = deflate(&stream, offered == data.size() ? Z_FINISH : Z_NO_FLUSH);
    }
    const double seconds = bench::SecondsSince(start);
    deflated.resize(status == Z_STREAM_END ? stream.total_out : 0);
    deflateEnd(&stream);
    return seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Minimum(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

/// One set of files and every time measured on it.
struct Set {
    std::string name;
    fs::path folder;
    std::vector<std::string> names;
    std::vector<double> ours, zip8, python;
};

void PrintTimes(const char* label, double ours, double zip8, double python, const std::string& files) {
    std::printf("%-10s %8.2f %9.2f %9.2f %8.2fx %8.2fx %7s\n", label, ours, zip8, python, ours / zip8,
                ours / python, files.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            options.pages = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--workbook-mib") && i + 1 < argc)
            options.workbookMiB = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            options.runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            options.keep = true;
        else {
            std::fprintf(stderr, "usage: bench_zip [--pages N] [--workbook-mib M] [--runs R] [--keep]\n");
            return 2;
        }
    }
    const fs::path root = fs::temp_directory_path() / ("bench_zip-" + std::to_string(::getpid()));
    const fs::path out = root / "out";
    fs::create_directories(out);
    fs::create_directories(root / "workbook");
    MakePages(root / "pages", options.pages);
    MakeWorkbook(root / "workbook" / "content00001.xml", options.workbookMiB);
    ::sync();  // else the first tool timed pays for writing the fresh files back
    const char* python =
        "/usr/bin/python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED, compresslevel=8) as z:\n"
        "    for name in sys.argv[2].split(\",\"): z.write(name)' ";

    std::vector<Set> sets(2);
    sets[0].name = "pages";
    sets[1].name = "workbook";
    for (Set& set : sets) {
        set.folder = root / set.name;
        set.names = ListFiles(set.folder);
    }
    // The floor takes turns with the tools, so that a busier spell weighs on every figure alike; it holds
    // the whole workbook in memory, so the writer's peak is taken in the first turn, before it.
    std::string workbook, deflated;
    std::vector<double> floor;
    long peakKiB = 0;
    for (int run = 0; run < options.runs; ++run) {
        for (Set& set : sets) {
            const fs::path oursZip = out / (set.name + "-ours.zip"), zipZip = out / (set.name + "-zip.zip"),
                           pyZip = out / (set.name + "-py.zip");
            fs::remove(zipZip);  // zip would update an archive that is there
            std::string list, commas;
            for (const std::string& name : set.names) {
                list += name + "\n";
                commas += (commas.empty() ? "" : ",") + name;
            }
            set.ours.push_back(PackOurs(set.folder, set.names, oursZip));
            if (run == 0)
                peakKiB = bench::PeakRssKiB();
            const std::string listFile = (out / (set.name + ".list")).string();
            std::ofstream(listFile) << list;
            set.zip8.push_back(RunShell("cd " + set.folder.string() + " && zip -q -8 -X " + zipZip.string() +
                                        " -@ < " + listFile));
            std::ofstream(listFile) << commas;
            set.python.push_back(RunShell("cd " + set.folder.string() + " && " + python + pyZip.string() +
                                          " \"$(cat " + listFile + ")\""));
        }
        if (workbook.empty()) {
            std::ifstream in(sets[1].folder / sets[1].names.front(), std::ios::binary);
            workbook.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        floor.push_back(DeflateFloor(workbook, deflated));
    }

    bool identical = true;
    for (const Set& set : sets)
        identical = identical && !set.names.empty() &&
                    EntryData(out / (set.name + "-ours.zip")) == EntryData(out / (set.name + "-py.zip"));
    const std::vector<std::string> oursWorkbook = EntryData(out / "workbook-ours.zip");
    identical = identical && oursWorkbook.size() == 1 && oursWorkbook.front() == deflated;

    std::printf("%-10s %8s %9s %9s %9s %9s %7s\n", "set", "ours s", "zip -8 s", "python s", "ours/zip",
                "ours/py", "files");
    double ours = 0, zip8 = 0, py = 0;
    for (const Set& set : sets) {
        PrintTimes(set.name.c_str(), Median(set.ours), Median(set.zip8), Median(set.python),
                   std::to_string(set.names.size()));
        if (options.runs > 1)
            PrintTimes("  minimum", Minimum(set.ours), Minimum(set.zip8), Minimum(set.python), "");
        ours += Median(set.ours);
        zip8 += Median(set.zip8);
        py += Median(set.python);
    }
    const double floorSeconds = Median(floor);
    std::printf(
        "workbook floor, zlib level 8 in memory alone: %.2f s, %.2fx zip -8 time (minimum %.2f s); "
        "ours %.2fx the floor\n",
        floorSeconds, floorSeconds / Median(sets[1].zip8), Minimum(floor),
        Median(sets[1].ours) / floorSeconds);
    if (options.runs > 1)
        std::printf("times are medians of %d runs\n", options.runs);
    std::printf("peak RSS while packing %ld MiB\n", peakKiB / 1024);
    if (!options.keep)
        fs::remove_all(root);
    std::printf("%.2fx zip -8 time, %.2fx python zipfile time, entries identical: %s\n", ours / zip8,
                ours / py, identical ? "yes" : "no");
    return identical ? 0 : 1;
}
