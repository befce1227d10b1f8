#pragma once

#include <string>

// A file name the store gives for a download: only a plain name inside the save folder is taken.
bool IsPlainFileName(const std::string& name);
