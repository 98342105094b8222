// The system clipboard (the log drawer's "Copy Log").
#pragma once

#include <string>

namespace bramlet {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
};

} // namespace bramlet
