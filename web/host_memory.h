// What the web page's binding does with the files of the in-memory host layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Makes (or replaces) the file at path with n bytes, and the folders it lies in.
void memory_put_file(const std::string& path, const uint8_t* data, size_t n);
// Removes a file, or a folder with everything in it.
void memory_remove(const std::string& path);
// The paths of every file inside folder dir, at any depth, in path order.
std::vector<std::string> memory_files_under(const std::string& dir);
// The bytes of the file at path; nullptr when there is none.
const std::string* memory_file(const std::string& path);
