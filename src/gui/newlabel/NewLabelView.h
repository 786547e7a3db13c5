#pragma once

#include "gui/common/Page.h"

class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::addressbook {
class AddressBookPane;
}

namespace postwick::gui::newlabel {

class NewLabelModel;
class CustomsSection;
class DeskNoticeList;
class PaperworkSheet;
class RatesPanel;

// The New Label page: the address-book sidebar, the scrolling form and the rates column side
// by side in a splitter, over the screen's model.
class NewLabelView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewLabelView)

public:
    explicit NewLabelView(state::AppState& state, QWidget* parent = nullptr);
    ~NewLabelView() override;

    [[nodiscard]] NewLabelModel& model() const noexcept { return *m_model; }
    void onShown() override;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Gives the desk's list the room the form leaves.
    void fitNotices();
    // The widget Tab would reach from `from`, as Qt chooses it.
    [[nodiscard]] const QWidget* nextInLine(const QWidget& from, bool next) const;
    void showSidebar();
    void showCustoms();
    void showPaperwork();

    state::AppState& m_state;
    NewLabelModel* m_model;
    QSplitter* m_splitter;
    addressbook::AddressBookPane* m_sidebar;
    QScrollArea* m_form;
    QVBoxLayout* m_sections;
    CustomsSection* m_customs;
    RatesPanel* m_rates;
    PaperworkSheet* m_sheet;
    DeskNoticeList* m_notices;
};

} // namespace postwick::gui::newlabel
