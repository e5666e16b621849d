#pragma once

#include <functional>
#include <string>

/// Shows a modal message with an OK button only and no icon; returns once it is dismissed.
using ShowMessage = std::function<void(const std::string& text, const std::string& caption)>;
