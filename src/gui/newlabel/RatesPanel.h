#pragma once

#include <QWidget>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace postwick::gui::newlabel {

class NewLabelModel;
class RateListModel;

// The right-hand column: ask for rates, pick one, read the banner, buy.
class RatesPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RatesPanel)

public:
    explicit RatesPanel(NewLabelModel& model, QWidget* parent = nullptr);
    ~RatesPanel() override = default;

private:
    void showButtons();
    void showRates();
    void showSelection();
    void showBanner();
    // The invoice print's outcome, under the banner.
    void showOutcome();

    NewLabelModel& m_model;
    RateListModel* m_rateRows;
    QStackedWidget* m_rateRequest;
    QPushButton* m_rateButton;
    QLabel* m_hint;
    QListView* m_list;
    QWidget* m_banner;
    QLabel* m_bannerIcon;
    QLabel* m_bannerText;
    QLabel* m_outcome;
    QStackedWidget* m_purchase;
    QPushButton* m_buy;
    bool m_showingSelection = false;
};

} // namespace postwick::gui::newlabel
