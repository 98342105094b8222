// A notice of the preview (flagged items, low disk): a tinted card with a symbol and a line.
#pragma once

#include "app/models/batch/PreviewPanelPresenter.hpp"
#include "app/ui/Card.hpp"
#include "app/ui/SymbolTextLabel.hpp"

namespace bramlet {

class NoticeRow final : public Card {
    Q_OBJECT
public:
    NoticeRow(const PreviewPanelPresenter::Notice& notice, QWidget* parent);
    void present(const PreviewPanelPresenter::Notice& notice);

private:
    SymbolTextLabel* content_;
};

} // namespace bramlet
