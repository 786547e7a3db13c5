/*
 * Fills the pull-down from the model's extra-service menu and passes the code of each picked entry
 * to the model's pickService.
 */
#include "gui/newlabel/ServicePicker.h"

#include "gui/newlabel/NewLabelModel.h"

namespace postwick::gui::newlabel {

ServicePicker::ServicePicker(NewLabelModel& model, QWidget* parent)
    : PullDownPicker(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("serviceToolButton"));
    // The menu is read whole from the model, so a change of service or carrier rebuilds all of it.
    const auto rebuild = [this] { present(m_model.serviceMenu()); };
    connect(&m_model, &NewLabelModel::serviceChanged, this, rebuild);
    connect(&m_model, &NewLabelModel::carrierChanged, this, rebuild);
    connect(this, &PullDownPicker::picked, this,
            [this](const QString& code) { m_model.pickService(code.toStdString()); });
    rebuild();
}

} // namespace postwick::gui::newlabel
