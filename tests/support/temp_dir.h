#pragma once
// A fresh folder per test, made the working directory for the test's length,
// since the program addresses all its files relative to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir() const { return dir_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

std::string read_file(const std::string& path);
// Reads in text mode, so a CR LF written by the program on Windows reads as LF.
std::string read_text_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
