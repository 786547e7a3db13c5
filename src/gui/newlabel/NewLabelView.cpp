#include "gui/newlabel/NewLabelView.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "gui/addressbook/AddressBookPane.h"
#include "gui/common/Theme.h"
#include "gui/newlabel/CarrierPicker.h"
#include "gui/newlabel/CustomsSection.h"
#include "gui/newlabel/DeskNoticeList.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/OptionalSection.h"
#include "gui/newlabel/PackageSection.h"
#include "gui/newlabel/PaperworkSheet.h"
#include "gui/newlabel/RatesPanel.h"
#include "gui/newlabel/RecipientSection.h"
#include "gui/newlabel/SectionKit.h"
#include "gui/newlabel/SenderSection.h"
#include "gui/newlabel/ServicesSection.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

namespace {

// Where the customs section goes while the recipient is abroad: after the carrier row, the
// sender and the recipient.
constexpr int customsPosition = 3;
// The most of the page's height the desk's list takes, however much room the form leaves.
constexpr double noticesShare = 0.3;

} // namespace

NewLabelView::NewLabelView(state::AppState& state, QWidget* parent)
    : Page(parent)
    , m_state(state)
    , m_model(new NewLabelModel(state, this))
    , m_splitter(new QSplitter(Qt::Horizontal))
    , m_sidebar(new addressbook::AddressBookPane(state))
    , m_form(new QScrollArea)
    , m_sections(new QVBoxLayout)
    , m_customs(new CustomsSection(*m_model))
    , m_rates(new RatesPanel(*m_model))
    , m_sheet(new PaperworkSheet(*m_model, this))
    , m_notices(new DeskNoticeList(state.deskNotices(), this))
{
    setObjectName(QStringLiteral("newLabelPage"));

    m_sidebar->setMinimumWidth(250);
    m_sidebar->setMaximumWidth(400);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("formColumnWidget"));
    column->setFont(Theme::body());
    column->setLayout(m_sections);
    // Its fields' height, changed (the customs section), changes the room for the desk's list.
    column->installEventFilter(this);
    m_sections->setContentsMargins(20, 20, 20, 20);
    m_sections->setSpacing(18);
    m_sections->addWidget(new CarrierPicker(*m_model));
    m_sections->addWidget(new SenderSection(*m_model, m_state));
    m_sections->addWidget(new RecipientSection(*m_model, m_state));
    // Parented here, so that Tab reaches it between the recipient and the package.
    m_customs->setParent(column);
    m_customs->hide();
    m_sections->addWidget(new PackageSection(*m_model));
    m_sections->addWidget(new ServicesSection(*m_model));
    m_sections->addWidget(new OptionalSection(*m_model));
    m_sections->addStretch(1);

    m_form->setObjectName(QStringLiteral("formScrollArea"));
    m_form->setWidget(column);
    m_form->setWidgetResizable(true);
    m_form->setFrameShape(QFrame::NoFrame);
    m_form->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_form->setMinimumWidth(520);

    m_rates->setMinimumWidth(300);
    m_rates->setMaximumWidth(420);

    m_splitter->setObjectName(QStringLiteral("newLabelSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_form);
    m_splitter->addWidget(m_rates);
    // The form takes what the window gives or takes back; the side panes keep their widths.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setSizes({300, 900, 340});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_notices);
    layout->addWidget(m_splitter, 1);
    connect(m_notices, &DeskNoticeList::emptiedUnderFocus, this, [this] { m_form->setFocus(Qt::OtherFocusReason); });

    connect(m_model, &NewLabelModel::showAddressSidebarChanged, this, &NewLabelView::showSidebar);
    connect(m_model, &NewLabelModel::isInternationalChanged, this, &NewLabelView::showCustoms);
    connect(m_model, &NewLabelModel::showIntlPaperworkChanged, this, &NewLabelView::showPaperwork);
    connect(m_sheet, &QDialog::rejected, m_model, &NewLabelModel::cancelPaperwork);
    connect(m_sheet, &PaperworkSheet::getRatesRequested, this, [this] { (void)m_model->paperworkGetRates(); });
    showSidebar();
    showCustoms();
}

NewLabelView::~NewLabelView()
{
    // The widgets go before the model they show; a purchase in flight keeps the model until
    // its label is recorded.
    delete m_sheet;
    delete m_splitter;
    m_model->deleteWhenIdle();
}

void NewLabelView::onShown()
{
    m_model->onShown();
}

bool NewLabelView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched == m_form->widget()) {
        fitNotices();
    }
    return Page::eventFilter(watched, event);
}

void NewLabelView::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    fitNotices();
}

void NewLabelView::fitNotices()
{
    // The form keeps the height its fields need, so that they and Buy & Print are in view
    // without scrolling it; the desk's list takes what is left, up to its share of the page.
    int formNeeds = neededHeight(*m_form->widget(), m_form->viewport()->width());
    if (m_form->horizontalScrollBar()->isVisible()) {
        formNeeds += m_form->horizontalScrollBar()->height();
    }
    m_notices->setRoom(std::min(height() - formNeeds, static_cast<int>(height() * noticesShare)));
}

bool NewLabelView::focusNextPrevChild(bool next)
{
    // Qt hands the focus on from a widget the page disabled or hid under it (Buy & Print while
    // it buys) to the next in line, which past the rates is a Close of the desk's list or a tab
    // of the header. The page's own doing keeps it among the panes: where nothing there is next,
    // it stays at the widget's place, until the clerk's Tab or click moves it.
    QWidget* leaving = window()->focusWidget();
    if (leaving != nullptr && isAncestorOf(leaving) && !(leaving->isEnabled() && leaving->isVisible())) {
        const QWidget* onward = nextInLine(*leaving, next);
        if (onward == nullptr || !m_splitter->isAncestorOf(onward)) {
            QWidget* place = leaving->parentWidget();
            while (place != this && !(place->isEnabled() && place->isVisible())) {
                place = place->parentWidget();
            }
            place->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return Page::focusNextPrevChild(next);
}

const QWidget* NewLabelView::nextInLine(const QWidget& from, bool next) const
{
    const QWidget* top = window();
    for (const QWidget* w = next ? from.nextInFocusChain() : from.previousInFocusChain(); w != &from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr && w->isEnabled() &&
            w->isVisibleTo(top) && top->isAncestorOf(w)) {
            return w;
        }
    }
    return nullptr;
}

void NewLabelView::showSidebar()
{
    // Hidden, never rebuilt: the splitter keeps every pane's width for its return.
    m_sidebar->setVisible(m_model->showAddressSidebar());
}

void NewLabelView::showCustoms()
{
    const bool shown = m_model->isInternational();
    if (shown == (m_sections->indexOf(m_customs) >= 0)) {
        return;
    }
    if (shown) {
        m_sections->insertWidget(customsPosition, m_customs);
        m_customs->show();
    }
    else {
        m_sections->removeWidget(m_customs);
        m_customs->hide();
    }
}

void NewLabelView::showPaperwork()
{
    if (m_model->showIntlPaperwork()) {
        if (!m_sheet->isVisible()) {
            m_sheet->open();
        }
    }
    else if (m_sheet->isVisible()) {
        m_sheet->done(QDialog::Accepted);
    }
}

} // namespace postwick::gui::newlabel
