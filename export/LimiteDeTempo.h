#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The time limit of an unattended run, watched from a thread of its own.
// When the limit passes, `esgotado` runs there first: it asks the run to stop
// (the run sees it between rows and files and ends as a failure of the
// company under way). If the run has not ended `graca` seconds later (a
// call that hangs in the driver), `ultimoRecurso` runs: it must end the
// process itself. Destroying the object before the limit ends the watch.
class LimiteDeTempo
{
public:
    LimiteDeTempo(int segundos, int graca, std::function<void()> esgotado, std::function<void()> ultimoRecurso);
    ~LimiteDeTempo();
    LimiteDeTempo(const LimiteDeTempo &) = delete;
    LimiteDeTempo &operator=(const LimiteDeTempo &) = delete;

private:
    void vigiar(int segundos, int graca);

    std::function<void()> m_esgotado;
    std::function<void()> m_ultimoRecurso;
    std::mutex m_mutex;
    std::condition_variable m_fim;
    bool m_encerrado = false;
    std::thread m_thread;
};
