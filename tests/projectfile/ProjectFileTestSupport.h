// Helpers of the project-file tests: a read over a text or a file, and a write
// into memory.
#pragma once

#include "foundation/GPScan.h"
#include "model/ProjectTestSupport.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"
#include "projectfile/ProjectWriter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// A project read under way over a text in memory, or over a temporary file
// holding it (the way real files are read).
class TestRead {
public:
    explicit TestRead(std::string text, bool fromFile = false) : text_(std::move(text))
    {
        if (fromFile) {
            file_ = std::tmpfile();
            std::fwrite(text_.data(), 1, text_.size(), file_);
            std::rewind(file_);
            scanner_ = std::make_unique<GPScan>(file_);
        } else {
            scanner_ = std::make_unique<GPScan>(text_.c_str());
        }
        BeginProjectRead(scanner_.get());
    }
    ~TestRead()
    {
        EndProjectRead();
        scanner_.reset();
        if (file_) std::fclose(file_);
    }
    GPScan& Scanner() { return *scanner_; }
    int32_t Kind() const { return scanner_->kind; }
    int32_t Errors() const { return ProjectReader.errorCount; }

private:
    std::string text_;
    FILE* file_ = nullptr;
    std::unique_ptr<GPScan> scanner_;
};

// A write under way into memory.
class TestWrite {
public:
    TestWrite()
    {
        stream_ = open_memstream(&buffer_, &size_);
        BeginProjectWrite(stream_);
    }
    ~TestWrite()
    {
        std::fclose(stream_);
        std::free(buffer_);
        ProjectWriter = ProjectWriterState{};
    }
    std::string Text()
    {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* stream_ = nullptr;
};

inline void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The text with a comment after every nth key keyword (floatkey, pointkey,
// qkey, booleankey): those keys no longer stand in the plain form the reader
// parses straight from the bytes, and the token reader reads them.
inline std::string CommentedKeys(std::string text, int every)
{
    int n = 0;
    for (const char* keyword : {"floatkey", "pointkey", "qkey", "booleankey"}) {
        const size_t length = std::char_traits<char>::length(keyword);
        for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1))
            if (n++ % every == 0) text.insert(at + length, " /* */");
    }
    return text;
}

// A project test with a temporary folder of its own: texts written there are
// read back as project files the way the program reads them.
class ProjectFolderTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        folder = MakeTempFolder();
    }

    std::string Path(const char* name) const { return folder + "/" + name; }

    Project* ReadText(const std::string& text)
    {
        WriteWhole(Path("case.vqm"), text);
        return ReadProjectFile(Path("case.vqm").c_str(), nullptr, READ_EVERYTHING);
    }

    std::string folder;
};
