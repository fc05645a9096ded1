// Packing time of the ZIP writer against `zip -q -8 -X` and Python's zipfile at level 8.
//
//   bench_zip [--pages N] [--workbook-mib M] [--keep]
//
// Makes a report-shaped folder in a temporary folder: N small UTF-16 pages (default 3000, 2 to 24 KiB) in
// Report_files/ and one workbook-like UTF-16 SpreadsheetML file of M MiB (500). Each tool packs the same
// files in the same (sorted) order: the pages alone, then the workbook alone. Prints one line per set and
// tool, the writer's peak RSS, and last
// "<T>x zip -8 time, <P>x python zipfile time, entries identical: yes|no", T and P being our time over
// theirs for both sets together; "identical" compares every entry's compressed bytes with those of
// Python's zipfile, which are zlib's raw deflate at level 8.

#include <unistd.h>

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            options.pages = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--workbook-mib") && i + 1 < argc)
            options.workbookMiB = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            options.keep = true;
        else {
            std::fprintf(stderr, "usage: bench_zip [--pages N] [--workbook-mib M] [--keep]\n");
            return 2;
        }
    }
    const fs::path root = fs::temp_directory_path() / ("bench_zip-" + std::to_string(::getpid()));
    const fs::path pages = root / "pages", workbook = root / "workbook", out = root / "out";
    fs::create_directories(out);
    fs::create_directories(workbook);
    MakePages(pages, options.pages);
    MakeWorkbook(workbook / "content00001.xml", options.workbookMiB);
    const char* python =
        "/usr/bin/python3 -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED, compresslevel=8) as z:\n"
        "    for name in sys.argv[2].split(\",\"): z.write(name)' ";

    double ours = 0, zip8 = 0, py = 0;
    long peakKiB = 0;
    bool identical = true;
    std::printf("%-10s %10s %10s %10s %9s\n", "set", "ours s", "zip -8 s", "python s", "files");
    for (const fs::path& folder : {pages, workbook}) {
        const std::vector<std::string> names = ListFiles(folder);
        const std::string set = folder.filename().string();
        const fs::path oursZip = out / (set + "-ours.zip"), zipZip = out / (set + "-zip.zip"),
                       pyZip = out / (set + "-py.zip");
        std::string list, commas;
        for (const std::string& name : names) {
            list += " " + name;
            commas += (commas.empty() ? "" : ",") + name;
        }
        const double t1 = PackOurs(folder, names, oursZip);
        peakKiB = bench::PeakRssKiB();
        const std::string listFile = (out / (set + ".list")).string();
        std::ofstream(listFile) << list.substr(1);
        const double t2 = RunShell("cd " + folder.string() + " && tr ' ' '\\n' < " + listFile +
                                   " | zip -q -8 -X " + zipZip.string() + " -@");
        std::ofstream(listFile) << commas;
        const double t3 = RunShell("cd " + folder.string() + " && " + python + pyZip.string() + " \"$(cat " +
                                   listFile + ")\"");
        std::printf("%-10s %10.2f %10.2f %10.2f %9zu\n", set.c_str(), t1, t2, t3, names.size());
        identical = identical && !names.empty() && EntryData(oursZip) == EntryData(pyZip);
        ours += t1;
        zip8 += t2;
        py += t3;
    }
    std::printf("peak RSS while packing %ld MiB\n", peakKiB / 1024);
    if (!options.keep)
        fs::remove_all(root);
    std::printf("%.2fx zip -8 time, %.2fx python zipfile time, entries identical: %s\n", ours / zip8,
                ours / py, identical ? "yes" : "no");
    return identical ? 0 : 1;
}
