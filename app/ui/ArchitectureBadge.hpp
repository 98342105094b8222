// A bundle's processor support as a badge.
#pragma once

#include "app/ui/PillBadge.hpp"

#include "Vessik/model/AuditModels.hpp"

namespace bramlet {

class ArchitectureBadge final : public PillBadge {
    Q_OBJECT
public:
    explicit ArchitectureBadge(vessik::BinaryArchitecture architecture, QWidget* parent = nullptr);
    void setArchitecture(vessik::BinaryArchitecture architecture);
};

} // namespace bramlet
