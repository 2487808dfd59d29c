// Parsing speed of a large data file into a database, against pugixml and tinyxml2 parsing the
// same text into their own trees, and lookups by array and node id.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <stdio.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/DataManager.h"
#include "data/EngineDataManager.h"

namespace {

// About 20 MB: 100,000 nodes of ten attributes in 50 arrays.
const std::string& BigXML() {
    static std::string xml;
    if (!xml.empty()) return xml;
    xml.reserve(21 * 1024 * 1024);
    xml += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
    char line[512];
    for (int a = 0; a < 50; ++a) {
        snprintf(line, sizeof(line), "\n\t<array id=\"array_%d\" kind=\"generated\">\n", a);
        xml += line;
        for (int n = 0; n < 2000; ++n) {
            int i = a * 2000 + n;
            snprintf(line, sizeof(line),
                     "\t\t<node id=\"node_%d\" name=\"Generated item number %d\" damage=\"%d\" range=\"%d.%d\" "
                     "sound=\"sounds/weapons/item_%d.wav\" model=\"models/item_%d.mdl\" rate=\"%d\" "
                     "description=\"Item %d &amp; upgrades\" flags=\"%d\" "
                     "owner=\"player_%d\" />\n",
                     i, i, i % 97, i % 13, i % 10, i % 300, i % 200, i % 7, i, i & 0xff, i % 4);
            xml += line;
        }
        xml += "\t</array>\n";
    }
    xml += "</root>\n";
    return xml;
}

std::map<std::string, double> g_seconds;  // best time per parse, by benchmark name

void Record(benchmark::State& state, const char* name, double seconds) {
    auto it = g_seconds.find(name);
    if (it == g_seconds.end() || seconds < it->second) g_seconds[name] = seconds;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BigXML().size());
}

template <class Database>
void ParseOurs(benchmark::State& state, const char* name) {
    const std::string& xml = BigXML();
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Database db;
        if (!db.LoadFromMemory(xml.data(), xml.size())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(db.GetNumberOfArrays());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    Record(state, name, best);
}

void BM_Parse_DataManager(benchmark::State& state) { ParseOurs<DMDatabase>(state, "DMDatabase"); }
void BM_Parse_EngineDataManager(benchmark::State& state) { ParseOurs<EngineDMDatabase>(state, "EngineDMDatabase"); }

void BM_Parse_pugixml(benchmark::State& state) {
    const std::string& xml = BigXML();
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size())) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.first_child());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    Record(state, "pugixml", best);
}

void BM_Parse_tinyxml2(benchmark::State& state) {
    const std::string& xml = BigXML();
    double best = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        tinyxml2::XMLDocument doc;
        if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc.FirstChild());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    Record(state, "tinyxml2", best);
}

BENCHMARK(BM_Parse_DataManager)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse_EngineDataManager)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse_pugixml)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse_tinyxml2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Lookups by array id and node id in an array of 2,000 nodes (one of 50 arrays).
template <class Database>
void Lookup(benchmark::State& state) {
    static Database* db = nullptr;
    if (!db) {
        db = new Database();
        db->LoadFromMemory(BigXML().data(), BigXML().size());
    }
    std::vector<std::string> ids;
    for (int i = 0; i < 2000; ++i) ids.push_back("node_" + std::to_string(49 * 2000 + i));
    std::mt19937 random(7);
    std::vector<int> order(4096);
    for (int& o : order) o = (int)(random() % ids.size());
    size_t k = 0;
    for (auto _ : state) {
        const char* v = db->GetValue("array_49", ids[order[k++ & 4095]].c_str(), "damage");
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Lookup_DataManager(benchmark::State& state) { Lookup<DMDatabase>(state); }
void BM_Lookup_EngineDataManager(benchmark::State& state) { Lookup<EngineDMDatabase>(state); }
BENCHMARK(BM_Lookup_DataManager);
BENCHMARK(BM_Lookup_EngineDataManager);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = (double)BigXML().size() / (1024.0 * 1024.0);
    printf("\nParse of %.1f MB (100,000 nodes), best run:\n", mb);
    for (const auto& entry : g_seconds) printf("  %-18s %8.1f MB/s\n", entry.first.c_str(), mb / entry.second);
    for (const char* ours : {"DMDatabase", "EngineDMDatabase"}) {
        if (!g_seconds.count(ours)) continue;
        for (const char* other : {"pugixml", "tinyxml2"}) {
            if (!g_seconds.count(other)) continue;
            printf("  %s / %s speed ratio: %.2f\n", ours, other, g_seconds[other] / g_seconds[ours]);
        }
    }
    return 0;
}
