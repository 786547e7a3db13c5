/*
 * Builds every application service from the lent seams, each one after the services it takes by
 * reference, then gives references to all of them to a new AppState. Teardown runs the other way.
 * First the state is ended and the global thread pool is drained. Only then do the unique_ptr
 * members destroy the remaining services, in reverse of their declaration order.
 */
#include "gui/state/AppServiceSet.h"

#include <QThreadPool>

#include "core/contacts/ContactsAddressProvider.h"
#include "core/platform/AppPaths.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/BoxStore.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/SenderStore.h"
#include "core/stores/ShipmentLog.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppServices.h"
#include "gui/state/AppState.h"

namespace postwick::gui::state {

AppServiceSet::AppServiceSet(const AppSeams& seams)
{
    // The error log is built first because PendingLabelRetry and the contacts provider take it by
    // reference. errorLogWrites only chooses which of its two constructors is used.
    m_errorLog = seams.errorLogWrites != nullptr
                     ? std::make_unique<stores::ErrorLog>(seams.paths, seams.executor, *seams.errorLogWrites,
                                                          seams.prompter, seams.clock, seams.config)
                     : std::make_unique<stores::ErrorLog>(seams.paths, seams.executor, seams.prompter, seams.clock,
                                                          seams.config);
    m_keychain = std::make_unique<shipping::Keychain>(seams.secrets);
    // ShippoKeys takes the keychain just made, and ShippoClient below takes these keys, so these
    // three lines must stay in this order.
    m_keys = std::make_unique<shipping::ShippoKeys>(*m_keychain, seams.settings);
    m_auth = std::make_unique<portal::QuillonAuth>(seams.config, seams.portalFolder, seams.portalTransport,
                                                   seams.portalClock);
    m_shippo = std::make_unique<shipping::ShippoClient>(seams.config, seams.carrierTransport, *m_keys, seams.sleeper,
                                                        seams.clock);
    m_scale = std::make_unique<scale::USBScale>(seams.executor, seams.systemLog, seams.hidSource);
    m_log = std::make_unique<stores::ShipmentLog>(seams.paths, seams.executor, seams.systemLog, seams.clock);
    // Rows kept by an earlier run go into the log now, or on a retry when it is busy.
    m_pendingLabels = std::make_unique<stores::PendingLabelRetry>(*m_log, *m_errorLog, seams.paths, seams.executor,
                                                                  seams.logRetryScheduler);
    m_senders = std::make_unique<stores::SenderStore>(seams.paths, seams.settings, seams.config);
    // Only BoxStore gets a resolved file path. If dataFile throws, the exception leaves this
    // constructor, and the members already built are destroyed in reverse order.
    m_boxes = std::make_unique<stores::BoxStore>(seams.paths.dataFile(stores::BoxStore::fileName));
    m_addressBook = std::make_unique<stores::LocalAddressStore>(seams.paths, seams.executor, seams.systemLog);
    m_labelPrinter = std::make_unique<printing::LabelPrinter>(
        seams.processRunner, seams.settings, seams.desktop.fileOpener, seams.paths, seams.spoolerLimits);
    m_appleContacts = std::make_unique<contacts::ContactsAddressProvider>(seams.contactSource, seams.executor,
                                                                          seams.contactsScheduler, seams.clock,
                                                                          *m_errorLog, seams.contactsCacheFile);
    // Built last because AppServices holds a reference to every service above.
    m_state = std::make_unique<AppState>(AppServices{
        seams.config,   seams.settings,  seams.prompter,   seams.clock,   *m_errorLog,      *m_keychain,  *m_keys,
        *m_auth,        *m_shippo,       *m_scale,         *m_log,        *m_pendingLabels, *m_senders,   *m_boxes,
        *m_addressBook, *m_labelPrinter, *m_appleContacts, seams.desktop, seams.paths,      seams.sleeper});
}

AppServiceSet::~AppServiceSet()
{
    // Member order alone would also destroy m_state first. The explicit call is still needed,
    // because the pool must be drained before any borrowed service dies.
    endState();
    // The rest go in the reverse of the building order, as members do.
}

void AppServiceSet::endState()
{
    // A second call finds m_state empty: the reset does nothing, and only the pool wait runs
    // again.
    m_state.reset();
    // Background work of the state's workflows still uses the services below.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace postwick::gui::state
