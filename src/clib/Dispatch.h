#pragma once
// The event dispatch of the class library: runs a handler and hands any
// exception it raises to the application-wide error display. Every handler a
// widget signal reaches goes through here, so no exception crosses Qt's event
// loop.
#include "clib/Application.h"
#include "clib/Exceptions.h"

#include <exception>
#include <utility>

template<class F> void Dispatch(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        Application.HandleException(e);
    } catch (...) {
        Application.ShowError(QStringLiteral("Error inesperado"));
    }
}

// A slot for QObject::connect that runs `handler` through the dispatch.
template<class F> auto Guarded(F handler)
{
    return [h = std::move(handler)](auto&&...) { Dispatch(h); };
}
