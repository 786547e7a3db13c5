/*
 * Builds the diagnostics panel: a run button that a spinner replaces while running, the report in
 * a selectable monospace label, and the contacts folder with a Choose button. The buttons call the
 * model, and the model's changed signal drives refresh, which sets the widgets' states from the
 * model.
 */
#include "gui/settings/DiagnosticsSection.h"

#include <QCoro/QCoroTask>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/FileDialogs.h"
#include "gui/common/Theme.h"
#include "gui/settings/DiagnosticsModel.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {
namespace {

// A free coroutine that takes the section as a QPointer: after the folder dialog resumes, the
// model is used only if the section still exists and the dialog returned a folder.
QCoro::Task<> chooseFolder(QPointer<DiagnosticsSection> section, DiagnosticsModel* model, FileDialogs* dialogs)
{
    const auto folder =
        co_await dialogs->chooseFolder(section, QStringLiteral("Contacts Folder"), model->folderInUse());
    if (section && folder) {
        model->chooseFolder(*folder);
    }
}

} // namespace

DiagnosticsSection::DiagnosticsSection(DiagnosticsModel& model, FileDialogs& dialogs, const QString& supportName,
                                       QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_dialogs(dialogs)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_run = new QPushButton(QStringLiteral("Run Contacts Diagnostics"), this);
    m_run->setObjectName(QStringLiteral("runDiagnosticsPushButton"));
    row->addWidget(m_run);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("diagnosticsProgressBar"));
    // A range of 0 to 0 makes the bar show a busy indicator instead of a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    row->addWidget(m_spinner);
    auto* help = textLabel(QStringLiteral("If the address book won't load, run this and send %1 the result (also saved "
                                          "to the Error Log).")
                               .arg(supportName),
                           Theme::caption(), Theme::secondaryText(), this);
    help->setObjectName(QStringLiteral("diagnosticsHelpLabel"));
    help->setWordWrap(true);
    row->addWidget(help, 1);
    column->addLayout(row);

    m_report = textLabel(QString(), Theme::tabularDigits(Theme::caption()), Theme::text(), this);
    m_report->setObjectName(QStringLiteral("diagnosticsReportLabel"));
    QFont mono = m_report->font();
    // A list of families, with the monospace style hint as a further fallback, so the report's
    // columns line up.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    m_report->setFont(mono);
    m_report->setWordWrap(true);
    // The report can be selected, so it can be copied and sent.
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_report);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(textLabel(QStringLiteral("Contacts folder:"), Theme::caption(), Theme::secondaryText(), this));
    m_folder = textLabel(QString(), Theme::caption(), Theme::text(), this);
    m_folder->setObjectName(QStringLiteral("contactsFolderLabel"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderRow->addWidget(m_folder, 1);
    auto* choose = new QPushButton(QStringLiteral("Choose…"), this);
    choose->setObjectName(QStringLiteral("chooseContactsFolderPushButton"));
    folderRow->addWidget(choose);
    column->addLayout(folderRow);

    // The run task is discarded; the model ignores clicks while a run is under way and checks that
    // it still exists after the await.
    connect(m_run, &QPushButton::clicked, this, [this] { (void)m_model.run(); });
    connect(choose, &QPushButton::clicked, this,
            [this] { (void)chooseFolder(QPointer<DiagnosticsSection>(this), &m_model, &m_dialogs); });
    connect(&m_model, &DiagnosticsModel::changed, this, &DiagnosticsSection::refresh);
    refresh();
}

void DiagnosticsSection::refresh()
{
    const bool running = m_model.running();
    // The spinner stands in the button's place while a run is under way.
    m_run->setEnabled(!running);
    m_run->setVisible(!running);
    m_spinner->setVisible(running);
    // Hidden while the report is empty, which is its state before the first run.
    m_report->setVisible(!m_model.report().isEmpty());
    m_report->setText(m_model.report());
    m_folder->setText(m_model.folderInUse());
}

} // namespace postwick::gui::settings
