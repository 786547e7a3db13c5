/*
 * Builds the customs part of the new-label form and keeps it in step with NewLabelModel's
 * CustomsInfo in both directions. Each edit reads the model's whole CustomsInfo, changes one
 * member and writes it back with setCustoms. customsChanged and senderAddressChanged then call
 * showCustoms, which sets the picker, the caption and the signer placeholder from the model. The
 * three text fields are tied to the model through bindText, given the same read and write paths.
 */
#include "gui/newlabel/CustomsSection.h"

#include <algorithm>

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/common/FlowLayout.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionBox.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

using shipping::CustomsInfo;

CustomsSection::CustomsSection(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_contents(new QComboBox)
    , m_signer(lineEdit("signerLineEdit", {}, 160))
    , m_caption(plainLabel({}, Theme::caption(), "customsCaptionLabel"))
{
    m_contents->setObjectName(QStringLiteral("contentsComboBox"));
    m_contents->setMaximumWidth(480);
    m_contents->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // -1 marks that no title has been seen; titles of 5, 12 and 8 characters leave it at 5.
    qsizetype shortest = -1;
    for (const shipping::CustomsItemType type : shipping::allCustomsItemTypes()) {
        const QString title = qt(label::customsPickerTitle(type));
        // Each item stores its CustomsItemType as an int, which showCustoms finds with findData
        // and the activated handler reads back.
        m_contents->addItem(title, static_cast<int>(type));
        shortest = shortest < 0 ? title.size() : std::min(shortest, title.size());
    }
    // As wide as its longest title where there is room; in a narrow column it narrows, but no
    // further than its shortest title.
    m_contents->setMinimumContentsLength(static_cast<int>(shortest));
    setColour(*m_caption, Theme::secondaryText());
    m_caption->setWordWrap(true);

    QLineEdit* value = lineEdit("declaredValueLineEdit", QStringLiteral("25"), 80);
    QLineEdit* quantity = lineEdit("quantityLineEdit", QStringLiteral("1"), 50);
    // One lambda serves value, quantity and signer by taking a pointer to the std::string member
    // it edits.
    const auto bind = [this](QLineEdit& edit, std::string CustomsInfo::*member) {
        bindText(
            edit, m_model, &NewLabelModel::customsChanged, [this, member] { return m_model.customs().*member; },
            [this, member](const std::string& text) {
                // The whole CustomsInfo is copied, changed and set back, so the other members keep
                // their values.
                CustomsInfo customs = m_model.customs();
                customs.*member = text;
                m_model.setCustoms(customs);
            });
    };
    bind(*value, &CustomsInfo::value);
    bind(*quantity, &CustomsInfo::quantity);
    bind(*m_signer, &CustomsInfo::signer);

    // In a narrow column a picker or field goes on below what it does not fit beside.
    auto* contentsRow = new FlowLayout(10, 8);
    contentsRow->addWidget(plainLabel(QStringLiteral("Contents:"), Theme::body()));
    contentsRow->addWidget(m_contents);
    auto* valuesRow = new FlowLayout(10, 8);
    valuesRow->addWidget(labelled(plainLabel(QStringLiteral("Declared value $"), Theme::body()), value, 10));
    valuesRow->addWidget(labelled(plainLabel(QStringLiteral("Qty"), Theme::body()), quantity, 10));
    valuesRow->addWidget(labelled(plainLabel(QStringLiteral("Signer"), Theme::body()), m_signer, 10));
    auto* content = new QVBoxLayout;
    content->setSpacing(8);
    content->addLayout(contentsRow);
    content->addLayout(valuesRow);
    content->addWidget(m_caption);

    auto* box = new SectionBox(QStringLiteral("Customs Declaration (International)"));
    box->setObjectName(QStringLiteral("customsGroupBox"));
    box->setContent(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    // activated fires only on a user's choice, not on setCurrentIndex, so showing the model's type
    // never writes back into the model.
    connect(m_contents, &QComboBox::activated, this, [this](int index) {
        CustomsInfo customs = m_model.customs();
        customs.itemType = static_cast<shipping::CustomsItemType>(m_contents->itemData(index).toInt());
        m_model.setCustoms(customs);
    });
    connect(&m_model, &NewLabelModel::customsChanged, this, &CustomsSection::showCustoms);
    // A change of sender address also refreshes the caption and the signer placeholder.
    connect(&m_model, &NewLabelModel::senderAddressChanged, this, &CustomsSection::showCustoms);
    showCustoms();
}

void CustomsSection::showCustoms()
{
    // findData returns -1 for a type with no item, and setCurrentIndex(-1) then leaves nothing
    // selected.
    const QSignalBlocker blocker(m_contents);
    m_contents->setCurrentIndex(m_contents->findData(static_cast<int>(m_model.customs().itemType)));
    m_caption->setText(qt(m_model.customsCaption()));
    m_signer->setPlaceholderText(qt(m_model.signerPlaceholder()));
}

} // namespace postwick::gui::newlabel
