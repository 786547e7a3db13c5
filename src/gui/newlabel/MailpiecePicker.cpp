/*
 * A pull-down that shows the model's packaging menu and passes each picked code back to the model
 * to decode. The menu is rebuilt whenever the packaging, carrier or saved boxes change, and once
 * when built, before any of those signals has fired.
 */
#include "gui/newlabel/MailpiecePicker.h"

#include "gui/newlabel/NewLabelModel.h"

namespace postwick::gui::newlabel {

MailpiecePicker::MailpiecePicker(NewLabelModel& model, QWidget* parent)
    : PullDownPicker(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("mailpieceToolButton"));
    const auto rebuild = [this] { present(m_model.mailpieceMenu()); };
    connect(&m_model, &NewLabelModel::mailpieceChanged, this, rebuild);
    connect(&m_model, &NewLabelModel::carrierChanged, this, rebuild);
    connect(&m_model, &NewLabelModel::boxesChanged, this, rebuild);
    connect(this, &PullDownPicker::picked, this,
            [this](const QString& code) { m_model.pickMailpiece(code.toStdString()); });
    rebuild();
}

} // namespace postwick::gui::newlabel
