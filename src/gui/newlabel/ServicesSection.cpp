/*
 * Builds the services row: the extra-service picker, the insured or declared value field and a
 * ship-date editor, with an orange warning under them. The value field is bound to the model's
 * text. The date editor converts between the model's system-clock time point and a local date,
 * keeping the time of day when only the day changes. The editor's allowed range is fetched again
 * whenever it is shown or focused, and the warning and value title follow carrier, service and
 * class changes.
 */
#include "gui/newlabel/ServicesSection.h"

#include <chrono>

#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/common/FlowLayout.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionBox.h"
#include "gui/newlabel/SectionKit.h"
#include "gui/newlabel/ServicePicker.h"

namespace postwick::gui::newlabel {

namespace {

// Milliseconds since the epoch read back as local time, so the date taken from it is the local
// calendar day.
QDateTime localDateTime(std::chrono::system_clock::time_point point)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

std::chrono::system_clock::time_point timePoint(const QDateTime& dateTime)
{
    // QDateTime holds whole milliseconds, so the result never carries a finer part.
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(dateTime.toMSecsSinceEpoch()));
}

} // namespace

ServicesSection::ServicesSection(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_valueTitle(plainLabel({}, Theme::body(), "insuranceLabel"))
    , m_shipDate(new QDateEdit)
    , m_warning(new QWidget)
{
    auto* picker = new ServicePicker(m_model);
    picker->setFixedWidth(260);
    QLineEdit* value = lineEdit("insuranceLineEdit", QStringLiteral("0.00"), 80);
    bindText(
        *value, m_model, &NewLabelModel::insuranceValueChanged, [this] { return m_model.insuranceValue(); },
        [this](const std::string& text) { m_model.setInsuranceValue(text); });

    m_shipDate->setObjectName(QStringLiteral("shipDateDateEdit"));
    m_shipDate->setCalendarPopup(true);
    // The section filters the editor's events so that refreshDateRange runs on show and on
    // focus-in.
    m_shipDate->installEventFilter(this);
    QWidget* dateGroup = labelled(plainLabel(QStringLiteral("Ship Date:"), Theme::body()), m_shipDate);
    dateGroup->setMaximumWidth(220);
    QWidget* valueGroup = labelled(m_valueTitle, value, 4);

    // In a narrow column the value and the date go on below the picker.
    auto* row = new FlowLayout(18, 6);
    row->addWidget(picker);
    row->addWidget(valueGroup);
    row->addWidget(dateGroup);

    auto* warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(4);
    warning->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), 11, Theme::orange()));
    QLabel* warningText =
        plainLabel(qt(std::string(label::indirectSignatureWarning)), Theme::caption(), "indirectWarningLabel");
    warningText->setWordWrap(true);
    setColour(*warningText, Theme::orange());
    warning->addWidget(warningText, 1);

    auto* content = new QVBoxLayout;
    content->setSpacing(6);
    content->addLayout(row);
    content->addWidget(m_warning);

    auto* box = new SectionBox(QStringLiteral("Services"));
    box->setObjectName(QStringLiteral("servicesGroupBox"));
    box->setContent(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    // For example, a ship date of 10:15:30.123456 local time on the 3rd, changed to the 5th,
    // becomes 10:15:30.123 on the 5th with the 0.000456 s remainder added back.
    connect(m_shipDate, &QDateEdit::dateChanged, this, [this](QDate date) {
        // A new day keeps the time of day of the date it replaces.
        const auto before = m_model.shipDate();
        QDateTime chosen = localDateTime(before);
        chosen.setDate(date);
        // The calendar works in milliseconds; the rest of the time of day is carried over.
        m_model.setShipDate(timePoint(chosen) + (before - std::chrono::floor<std::chrono::milliseconds>(before)));
    });
    connect(&m_model, &NewLabelModel::shipDateChanged, this, &ServicesSection::showShipDate);
    // A carrier change can alter both the value's title and the warning; a service or class change
    // only the warning.
    connect(&m_model, &NewLabelModel::carrierChanged, this, [this] {
        m_valueTitle->setText(qt(m_model.insuranceLabel()));
        showWarning();
    });
    connect(&m_model, &NewLabelModel::serviceChanged, this, &ServicesSection::showWarning);
    connect(&m_model, &NewLabelModel::svcClassChanged, this, &ServicesSection::showWarning);
    m_valueTitle->setText(qt(m_model.insuranceLabel()));
    refreshDateRange();
    showShipDate();
    showWarning();
}

bool ServicesSection::eventFilter(QObject* watched, QEvent* event)
{
    // The range depends on the current time, so it is refreshed each time the editor is shown or
    // gains focus; the event itself still passes on.
    if (watched == m_shipDate && (event->type() == QEvent::FocusIn || event->type() == QEvent::Show)) {
        refreshDateRange();
    }
    return QWidget::eventFilter(watched, event);
}

void ServicesSection::showShipDate()
{
    const QSignalBlocker blocker(m_shipDate);
    // A model date outside the range set earlier refreshes the range first, so setDate is not
    // clamped to an outdated bound.
    const QDate date = localDateTime(m_model.shipDate()).date();
    if (date < m_shipDate->minimumDate() || date > m_shipDate->maximumDate()) {
        refreshDateRange();
    }
    m_shipDate->setDate(date);
}

void ServicesSection::refreshDateRange()
{
    // Setting a range clamps the shown date: with signals blocked that never reaches the model.
    const QSignalBlocker blocker(m_shipDate);
    const label::DateRange range = m_model.shipDateRange();
    m_shipDate->setDateRange(localDateTime(range.earliest).date(), localDateTime(range.latest).date());
    // Setting the model's date after the range shows it, or the nearest allowed date when it falls
    // outside.
    m_shipDate->setDate(localDateTime(m_model.shipDate()).date());
}

void ServicesSection::showWarning()
{
    m_warning->setVisible(m_model.showsIndirectSignatureWarning());
}

} // namespace postwick::gui::newlabel
