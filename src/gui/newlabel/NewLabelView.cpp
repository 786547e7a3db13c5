#include "gui/newlabel/NewLabelView.h"

#include <QHBoxLayout>
#include <QScrollArea>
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
#include "gui/newlabel/SenderSection.h"
#include "gui/newlabel/ServicesSection.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

namespace {

// Where the customs section goes while the recipient is abroad: after the carrier row, the
// sender and the recipient.
constexpr int customsPosition = 3;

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
{
    setObjectName(QStringLiteral("newLabelPage"));

    m_sidebar->setMinimumWidth(250);
    m_sidebar->setMaximumWidth(400);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("formColumnWidget"));
    column->setFont(Theme::body());
    column->setLayout(m_sections);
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
    layout->addWidget(new DeskNoticeList(state.deskNotices()));
    layout->addWidget(m_splitter, 1);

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
