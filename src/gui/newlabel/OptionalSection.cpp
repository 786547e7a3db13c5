/*
 * Builds the "Optional Details" box with a description field and a narrower reference field. Each
 * field is bound both ways to the model: its change signal refreshes the text, and edits go back
 * through the setter.
 */
#include "gui/newlabel/OptionalSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionBox.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

OptionalSection::OptionalSection(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
{
    QLineEdit* description = lineEdit("descriptionLineEdit", QStringLiteral("Description"));
    QLineEdit* reference = lineEdit("referenceLineEdit", QStringLiteral("Reference #"), 160);
    bindText(
        *description, model, &NewLabelModel::descriptionTextChanged, [&model] { return model.descriptionText(); },
        [&model](const std::string& text) { model.setDescriptionText(text); });
    bindText(
        *reference, model, &NewLabelModel::referenceChanged, [&model] { return model.reference(); },
        [&model](const std::string& text) { model.setReference(text); });

    auto* row = new QHBoxLayout;
    // The description takes the row's spare width; the reference keeps its 160.
    row->addWidget(description, 1);
    row->addWidget(reference);
    auto* box = new SectionBox(QStringLiteral("Optional Details (local log only)"));
    box->setObjectName(QStringLiteral("optionalGroupBox"));
    box->setContent(row);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
}

} // namespace postwick::gui::newlabel
