// The one "About Bramlet" window, sized to its content and not resizable.
#pragma once

#include "app/models/Workspace.hpp"
#include "app/models/shell/AboutPresenter.hpp"

#include <QWidget>

namespace bramlet {

class AboutWindow final : public QWidget {
    Q_OBJECT
public:
    AboutWindow(const AboutPresenter::BundleVersion& version, Workspace& workspace,
                QWidget* parent = nullptr);
};

} // namespace bramlet
