/*
 * Builds the "Mailing Details" grid of mailpiece, class, weight and size rows, and keeps it in
 * step with the model. Edits go to the model through text bindings, the class combo's activation
 * and the Weigh button. The model's signals call the four show methods, which are also run once at
 * the end of construction, so the widgets start from the model's state.
 */
#include "gui/newlabel/PackageSection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/newlabel/MailpiecePicker.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionBox.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

namespace {

QLabel* rowTitle(const QString& text)
{
    QLabel* title = plainLabel(text, Theme::body());
    // Right-aligned so each title sits against its control in the grid's first column.
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return title;
}

// The controls side by side, then the caption in the space they leave, so that only a long
// caption wraps; without one shown the space stays empty.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, QLabel* caption = nullptr)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    }
    if (caption != nullptr) {
        layout->addWidget(caption, 1, Qt::AlignVCenter);
    }
    // With a caption, its stretch of 1 takes the leftover space; without one, a trailing stretch
    // does, so the controls stay to the left.
    layout->addStretch(caption != nullptr ? 0 : 1);
    return row;
}

} // namespace

PackageSection::PackageSection(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_class(new QComboBox)
    , m_flatRateNote(plainLabel(QString::fromUtf8(label::flatRateNote.data(), label::flatRateNote.size()),
                                Theme::caption(), "flatRateNoteLabel"))
    , m_weigh(new QPushButton(QStringLiteral("Weigh")))
    , m_scaleStatus(plainLabel({}, Theme::caption(), "scaleStatusLabel"))
    , m_sizeTitle(rowTitle(QStringLiteral("Size:")))
    , m_sizeHint(plainLabel({}, Theme::caption(), "sizeHintLabel"))
{
    auto* mailpiece = new MailpiecePicker(m_model);
    mailpiece->setFixedWidth(320);
    m_class->setObjectName(QStringLiteral("classComboBox"));
    m_class->setMaximumWidth(320);
    m_class->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setColour(*m_flatRateNote, Theme::secondaryText());
    setColour(*m_sizeHint, Theme::secondaryText());
    // A long scale reading or box name wraps in a narrow column rather than widen the form.
    m_scaleStatus->setWordWrap(true);
    m_sizeHint->setWordWrap(true);
    m_weigh->setObjectName(QStringLiteral("weighPushButton"));
    m_weigh->setIcon(symbolIcon(QStringLiteral("scalemass"), 16));

    QLineEdit* pounds = lineEdit("weightLbLineEdit", QStringLiteral("lb"), 50);
    QLineEdit* ounces = lineEdit("weightOzLineEdit", QStringLiteral("oz"), 50);
    QLineEdit* length = lineEdit("dimLengthLineEdit", QStringLiteral("L"), 50);
    QLineEdit* width = lineEdit("dimWidthLineEdit", QStringLiteral("W"), 50);
    QLineEdit* height = lineEdit("dimHeightLineEdit", QStringLiteral("H"), 50);
    NewLabelModel& m = m_model;
    bindText(
        *pounds, m, &NewLabelModel::weightLbChanged, [&m] { return m.weightLb(); },
        [&m](const std::string& text) { m.setWeightLb(text); });
    bindText(
        *ounces, m, &NewLabelModel::weightOzChanged, [&m] { return m.weightOz(); },
        [&m](const std::string& text) { m.setWeightOz(text); });
    bindText(
        *length, m, &NewLabelModel::dimLengthChanged, [&m] { return m.dimLength(); },
        [&m](const std::string& text) { m.setDimLength(text); });
    bindText(
        *width, m, &NewLabelModel::dimWidthChanged, [&m] { return m.dimWidth(); },
        [&m](const std::string& text) { m.setDimWidth(text); });
    bindText(
        *height, m, &NewLabelModel::dimHeightChanged, [&m] { return m.dimHeight(); },
        [&m](const std::string& text) { m.setDimHeight(text); });

    // Kept as a member so showSize can hide the whole row together with its title.
    m_sizeRow = rowOf({length, plainLabel(QStringLiteral("×"), Theme::body()), width,
                       plainLabel(QStringLiteral("×"), Theme::body()), height},
                      m_sizeHint);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(rowTitle(QStringLiteral("Mailpiece:")), 0, 0);
    grid->addWidget(rowOf({mailpiece}), 0, 1);
    grid->addWidget(rowTitle(QStringLiteral("Class:")), 1, 0);
    grid->addWidget(rowOf({m_class}, m_flatRateNote), 1, 1);
    grid->addWidget(rowTitle(QStringLiteral("Weight:")), 2, 0);
    grid->addWidget(rowOf({pounds, plainLabel(QStringLiteral("lb"), Theme::body()), ounces,
                           plainLabel(QStringLiteral("oz"), Theme::body()), m_weigh},
                          m_scaleStatus),
                    2, 1);
    grid->addWidget(m_sizeTitle, 3, 0);
    grid->addWidget(m_sizeRow, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* box = new SectionBox(QStringLiteral("Mailing Details"));
    box->setObjectName(QStringLiteral("mailingDetailsGroupBox"));
    box->setContent(grid);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    // activated fires only on the clerk's choice; the item's data holds the service class as an
    // int, cast back here.
    connect(m_class, &QComboBox::activated, this, [this](int index) {
        m_model.setSvcClass(static_cast<shipping::ServiceClass>(m_class->itemData(index).toInt()));
    });
    connect(m_weigh, &QPushButton::clicked, this, [this] { (void)m_model.weighAndRate(); });
    connect(&m_model, &NewLabelModel::carrierChanged, this, &PackageSection::showClasses);
    connect(&m_model, &NewLabelModel::isInternationalChanged, this, &PackageSection::showClasses);
    connect(&m_model, &NewLabelModel::svcClassChanged, this, &PackageSection::showClass);
    connect(&m_model, &NewLabelModel::flatRateLockedChanged, this, &PackageSection::showClass);
    connect(&m_model, &NewLabelModel::scaleChanged, this, &PackageSection::showScale);
    // Each of these can change whether the size row shows or what its hint says.
    for (auto signal : {&NewLabelModel::mailpieceChanged, &NewLabelModel::currentBoxChanged,
                        &NewLabelModel::currentPresetChanged, &NewLabelModel::boxesChanged}) {
        connect(&m_model, signal, this, &PackageSection::showSize);
    }
    showClasses();
    showScale();
    showSize();
}

void PackageSection::showClasses()
{
    {
        // Blocked so clearing and refilling emit nothing; the selection is restored afterwards by
        // showClass.
        const QSignalBlocker blocker(m_class);
        m_class->clear();
        for (const shipping::ServiceClass option : m_model.classOptions()) {
            m_class->addItem(qt(std::string(shipping::displayName(option))), static_cast<int>(option));
        }
    }
    showClass();
}

void PackageSection::showClass()
{
    const QSignalBlocker blocker(m_class);
    // findData gives -1 when the model's class is not among the options, which leaves the combo
    // with no selection.
    m_class->setCurrentIndex(m_class->findData(static_cast<int>(m_model.svcClass())));
    // While a flat-rate mailpiece locks the class, the combo is disabled and the note explains
    // why.
    m_class->setEnabled(!m_model.flatRateLocked());
    m_flatRateNote->setVisible(m_model.flatRateLocked());
}

void PackageSection::showScale()
{
    const label::StatusText status = m_model.scaleStatus();
    m_weigh->setEnabled(m_model.weighEnabled());
    m_scaleStatus->setText(qt(status.text));
    // A warning status is shown in orange, any other status in secondary text.
    setColour(*m_scaleStatus, status.warning ? Theme::orange() : Theme::secondaryText());
}

void PackageSection::showSize()
{
    const bool shown = m_model.showsSizeRow();
    m_sizeTitle->setVisible(shown);
    m_sizeRow->setVisible(shown);
    // The hint is set even while the row is hidden, so it is current when the row shows.
    m_sizeHint->setText(qt(m_model.sizeHint()));
}

} // namespace postwick::gui::newlabel
