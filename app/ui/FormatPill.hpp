// A neutral tag with a format's name.
#pragma once

#include "app/ui/PillBadge.hpp"

#include "Vessik/model/PlugInFormat.hpp"

namespace bramlet {

class FormatPill final : public PillBadge {
    Q_OBJECT
public:
    explicit FormatPill(vessik::PlugInFormat format, QWidget* parent = nullptr);
};

} // namespace bramlet
