// The page signer's entry points, looked up by name (app/PageSignerLibrary.h).
#include "app/account/PageSignerLibrary.h"
#include "signin/PageSigner.h"

extern "C" Q_DECL_EXPORT int reelwick_page_signer_interface() { return pagesigner::kInterface; }

extern "C" Q_DECL_EXPORT void reelwick_page_signer_fetch(const pagesigner::PageRequest &request, int loadBoundMs,
                                                         pagesigner::Done done)
{
    PageSigner::instance().fetch(request, loadBoundMs, std::move(done));
}

extern "C" Q_DECL_EXPORT void reelwick_page_signer_set_idle(int idleMs) { PageSigner::instance().setIdleMs(idleMs); }

extern "C" Q_DECL_EXPORT bool reelwick_page_signer_is_open() { return PageSigner::instance().isOpen(); }

extern "C" Q_DECL_EXPORT void reelwick_page_signer_close() { PageSigner::instance().close(QString(), true); }
