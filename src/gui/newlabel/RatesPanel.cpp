/*
 * Shows the rates column of the new-label form, and every part of it is driven by NewLabelModel.
 * The two buttons call fetchRates(false) and buyAndPrint, and a selection the user makes in the
 * list writes the rate id back through setSelectedRateID. Model signals reach show* methods that
 * each redraw one part. m_showingSelection marks the moments when the panel changes the list's
 * selection itself, so the selection handler does not echo those changes back to the model. Each
 * button shares a stack with a progress bar that takes its place while the model reports it as
 * spinning.
 */
#include "gui/newlabel/RatesPanel.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/RateListModel.h"
#include "gui/newlabel/RateRowDelegate.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

namespace {

// A button and, in its place while it works, a small indeterminate progress bar.
QStackedWidget* withSpinner(QPushButton* button, const char* spinnerName)
{
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QString::fromLatin1(spinnerName));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(8);
    auto* stack = new QStackedWidget;
    stack->addWidget(button);
    stack->addWidget(spinner);
    // A fixed height keeps the stack the same height whether it shows the button or the thinner
    // bar; only the width can grow.
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // As tall as the button lays out: a minimum height set on it counts too.
    stack->setFixedHeight(button->sizeHint().expandedTo(button->minimumSize()).height());
    return stack;
}

} // namespace

RatesPanel::RatesPanel(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_rateRows(new RateListModel(this))
    , m_rateButton(new QPushButton)
    , m_hint(plainLabel({}, Theme::caption(), "ratesHintLabel"))
    , m_list(new QListView)
    , m_banner(new QWidget)
    , m_bannerIcon(new QLabel)
    , m_bannerText(plainLabel({}, Theme::callout(), "bannerLabel"))
    , m_outcome(plainLabel({}, Theme::callout(), "invoiceOutcomeLabel"))
    , m_buy(new QPushButton(QStringLiteral("Buy && Print Label")))
{
    setObjectName(QStringLiteral("ratesPanelWidget"));
    setFont(Theme::body());
    m_rateButton->setObjectName(QStringLiteral("rateRequestPushButton"));
    m_rateButton->setIcon(symbolIcon(QStringLiteral("arrow.triangle.2.circlepath"), 16));
    m_rateRequest = withSpinner(m_rateButton, "rateRequestProgressBar");
    setColour(*m_hint, Theme::secondaryText());
    m_hint->setWordWrap(true);

    m_list->setObjectName(QStringLiteral("ratesListView"));
    m_list->setModel(m_rateRows);
    // Parented to the list, the delegate lives as long as the view.
    m_list->setItemDelegate(new RateRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view may take one row's size for all rows, which matches RateRowDelegate giving every
    // row the same height.
    m_list->setUniformItemSizes(true);

    m_bannerIcon->setObjectName(QStringLiteral("bannerIconLabel"));
    m_bannerIcon->setFixedSize(14, 14);
    m_bannerText->setWordWrap(true);
    m_outcome->setWordWrap(true);
    // Stays hidden until showOutcome finds an outcome.
    m_outcome->hide();
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(6);
    bannerRow->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    bannerRow->addWidget(m_bannerText, 1);
    m_banner->setObjectName(QStringLiteral("bannerWidget"));

    m_buy->setObjectName(QStringLiteral("buyPushButton"));
    m_buy->setIcon(symbolIcon(QStringLiteral("printer.fill"), 18, Qt::white));
    m_buy->setFont(Theme::body(QFont::DemiBold));
    m_buy->setMinimumHeight(36);
    m_buy->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px; }"
                       "QPushButton:disabled { background: %2; color: %3; }")
            .arg(Theme::brand().name(), Theme::brand().darker(150).name(), Theme::white(0.45).name(QColor::HexArgb)));
    m_purchase = withSpinner(m_buy, "buyProgressBar");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(plainLabel(QStringLiteral("Rates"), Theme::title3(QFont::Bold), "ratesHeadingLabel"));
    column->addWidget(m_rateRequest);
    column->addWidget(m_hint);
    column->addWidget(m_list, 1);
    column->addWidget(m_banner);
    column->addWidget(m_outcome);
    column->addWidget(m_purchase);

    // The results of fetchRates and buyAndPrint are discarded; the panel follows progress through
    // the model's signals.
    connect(m_rateButton, &QPushButton::clicked, this, [this] { (void)m_model.fetchRates(false); });
    connect(m_buy, &QPushButton::clicked, this, [this] { (void)m_model.buyAndPrint(); });
    // Acts only on selections the user makes: while m_showingSelection is set, changes coming from
    // showRates or showSelection are ignored. An empty selection clears the model's chosen rate.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_showingSelection) {
            return;
        }
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            m_model.setSelectedRateID(std::nullopt);
        }
        else {
            m_model.setSelectedRateID(rows.front().data(RateListModel::RateIdRole).toString().toStdString());
        }
    });
    // Any of these five changes can alter the button titles, enabled states, spinners or hint, so
    // each one redraws all of them.
    for (auto signal : {&NewLabelModel::busyChanged, &NewLabelModel::heldChanged, &NewLabelModel::formCompleteChanged,
                        &NewLabelModel::carrierChanged, &NewLabelModel::selectedRateIDChanged}) {
        connect(&m_model, signal, this, &RatesPanel::showButtons);
    }
    connect(&m_model, &NewLabelModel::ratesChanged, this, &RatesPanel::showRates);
    // selectedRateIDChanged also reaches showButtons through the loop above.
    connect(&m_model, &NewLabelModel::selectedRateIDChanged, this, &RatesPanel::showSelection);
    connect(&m_model, &NewLabelModel::bannerChanged, this, &RatesPanel::showBanner);
    connect(&m_model, &NewLabelModel::invoiceOutcomeChanged, this, &RatesPanel::showOutcome);
    // The first fill; showRates also runs showSelection and showButtons.
    showRates();
    showBanner();
    showOutcome();
}

void RatesPanel::showButtons()
{
    m_rateButton->setText(qt(m_model.rateButtonTitle()));
    m_rateButton->setEnabled(m_model.rateButtonEnabled());
    // Index 1 is the progress bar and index 0 the button, in the order withSpinner added them.
    m_rateRequest->setCurrentIndex(m_model.rateButtonSpinning() ? 1 : 0);
    const auto hint = m_model.ratesHint();
    m_hint->setVisible(hint.has_value());
    // Without a hint the label is hidden and emptied.
    m_hint->setText(hint ? qt(*hint) : QString());
    m_buy->setEnabled(m_model.buyEnabled());
    m_purchase->setCurrentIndex(m_model.buySpinning() ? 1 : 0);
}

void RatesPanel::showRates()
{
    // The flag covers any selection change the reset causes, so that change cannot reach
    // setSelectedRateID; showSelection then reselects the row from the model.
    m_showingSelection = true;
    m_rateRows->setRates(m_model.rates());
    m_showingSelection = false;
    showSelection();
    showButtons();
}

void RatesPanel::showSelection()
{
    m_showingSelection = true;
    const auto& id = m_model.selectedRateID();
    // No id, or an id not among the listed rates, gives -1 and clears the list's selection.
    const int row = id ? m_rateRows->rowOf(qt(*id)) : -1;
    if (row < 0) {
        m_list->selectionModel()->clearSelection();
    }
    else {
        const QModelIndex index = m_rateRows->index(row);
        // ClearAndSelect makes the row current and the only one selected; scrollTo brings it into
        // view.
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    }
    m_showingSelection = false;
}

void RatesPanel::showBanner()
{
    const auto& banner = m_model.banner();
    m_banner->setVisible(banner.has_value());
    // With no banner the row is hidden and its text cleared; otherwise it is green with a check
    // mark when ok and red with a warning triangle when not.
    if (!banner) {
        m_bannerText->clear();
        return;
    }
    const QColor colour = banner->ok ? Theme::green() : Theme::red();
    m_bannerText->setText(qt(banner->text));
    setColour(*m_bannerText, colour);
    const QString symbol =
        banner->ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill");
    m_bannerIcon->setPixmap(brand::SystemSymbols::pixmap(symbol, 14, colour, devicePixelRatioF()));
    m_bannerIcon->setProperty("symbol", symbol);
}

void RatesPanel::showOutcome()
{
    const auto& outcome = m_model.invoiceOutcome();
    m_outcome->setVisible(outcome.has_value());
    // The colour is set only when there is an outcome; a hidden label keeps its last colour.
    m_outcome->setText(outcome ? qt(outcome->text) : QString());
    if (outcome) {
        setColour(*m_outcome, outcome->ok ? Theme::green() : Theme::red());
    }
}

} // namespace postwick::gui::newlabel
