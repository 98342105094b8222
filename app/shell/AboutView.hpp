// The about window's content: icon, name, version line, description, the two links and the
// disclaimer, 360 points wide with the height following the text; links open through the
// workspace.
#pragma once

#include "app/models/Workspace.hpp"
#include "app/models/shell/AboutPresenter.hpp"

#include <QWidget>

namespace bramlet {

class AboutView final : public QWidget {
    Q_OBJECT
public:
    AboutView(const AboutPresenter::BundleVersion& version, Workspace& workspace,
              QWidget* parent = nullptr);

    static constexpr int width = 360;
};

} // namespace bramlet
