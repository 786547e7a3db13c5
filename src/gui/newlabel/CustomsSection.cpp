#include "gui/newlabel/CustomsSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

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
    for (const shipping::CustomsItemType type : shipping::allCustomsItemTypes()) {
        m_contents->addItem(qt(label::customsPickerTitle(type)), static_cast<int>(type));
    }
    setColour(*m_caption, Theme::secondaryText());
    m_caption->setWordWrap(true);

    QLineEdit* value = lineEdit("declaredValueLineEdit", QStringLiteral("25"), 80);
    QLineEdit* quantity = lineEdit("quantityLineEdit", QStringLiteral("1"), 50);
    const auto bind = [this](QLineEdit& edit, std::string CustomsInfo::*member) {
        bindText(
            edit, m_model, &NewLabelModel::customsChanged, [this, member] { return m_model.customs().*member; },
            [this, member](const std::string& text) {
                CustomsInfo customs = m_model.customs();
                customs.*member = text;
                m_model.setCustoms(customs);
            });
    };
    bind(*value, &CustomsInfo::value);
    bind(*quantity, &CustomsInfo::quantity);
    bind(*m_signer, &CustomsInfo::signer);

    auto* contentsRow = new QHBoxLayout;
    contentsRow->setSpacing(10);
    contentsRow->addWidget(plainLabel(QStringLiteral("Contents:"), Theme::body()));
    contentsRow->addWidget(m_contents);
    contentsRow->addStretch(1);
    auto* valuesRow = new QHBoxLayout;
    valuesRow->setSpacing(10);
    valuesRow->addWidget(plainLabel(QStringLiteral("Declared value $"), Theme::body()));
    valuesRow->addWidget(value);
    valuesRow->addWidget(plainLabel(QStringLiteral("Qty"), Theme::body()));
    valuesRow->addWidget(quantity);
    valuesRow->addWidget(plainLabel(QStringLiteral("Signer"), Theme::body()));
    valuesRow->addWidget(m_signer);
    valuesRow->addStretch(1);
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

    connect(m_contents, &QComboBox::activated, this, [this](int index) {
        CustomsInfo customs = m_model.customs();
        customs.itemType = static_cast<shipping::CustomsItemType>(m_contents->itemData(index).toInt());
        m_model.setCustoms(customs);
    });
    connect(&m_model, &NewLabelModel::customsChanged, this, &CustomsSection::showCustoms);
    connect(&m_model, &NewLabelModel::senderAddressChanged, this, &CustomsSection::showCustoms);
    showCustoms();
}

void CustomsSection::showCustoms()
{
    const QSignalBlocker blocker(m_contents);
    m_contents->setCurrentIndex(m_contents->findData(static_cast<int>(m_model.customs().itemType)));
    m_caption->setText(qt(m_model.customsCaption()));
    m_signer->setPlaceholderText(qt(m_model.signerPlaceholder()));
}

} // namespace postwick::gui::newlabel
