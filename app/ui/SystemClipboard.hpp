// The desktop's clipboard.
#pragma once

#include "app/models/Clipboard.hpp"

namespace bramlet {

class SystemClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override;
};

} // namespace bramlet
