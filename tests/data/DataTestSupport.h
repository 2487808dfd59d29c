#pragma once
// Small helpers shared by the data tests: every report and print of the data library is
// collected while a ReportCapture lives.
#include <string>
#include <vector>

#include "data/DataReport.h"

struct ReportCapture {
    ReportCapture() {
        previous = VQ_Data_SetReportHook(&Collect);
        Active() = this;
    }
    ~ReportCapture() {
        VQ_Data_SetReportHook(previous);
        Active() = nullptr;
    }
    // Every report (not prints) joined for substring checks.
    std::string Reports() const {
        std::string all;
        for (const auto& r : reports) all += r + "\n";
        return all;
    }
    bool Has(const std::string& text) const { return Reports().find(text) != std::string::npos; }

    std::vector<std::string> reports;
    std::vector<std::string> prints;
    vq_data_report_hook_t previous = nullptr;

private:
    static ReportCapture*& Active() {
        static ReportCapture* active = nullptr;
        return active;
    }
    static void Collect(int level, int isPrint, const char* text) {
        ReportCapture* c = Active();
        if (!c) return;
        (isPrint ? c->prints : c->reports).push_back(text);
    }
};

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// A fresh host folder behind the virtual folder "user://" for one test (the file systems are
// started for it and shut down afterwards).
class TempDataFolder {
public:
    TempDataFolder();
    ~TempDataFolder();
    std::string Virtual(const std::string& name) const { return "user://" + name; }
    std::string Native(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Native(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const { return access(Native(name).c_str(), F_OK) == 0; }
    // Regular files in the folder (to find stray temporary files).
    std::vector<std::string> List() const;
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};
