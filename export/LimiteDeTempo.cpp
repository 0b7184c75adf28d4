#include "LimiteDeTempo.h"

#include <chrono>
#include <utility>

LimiteDeTempo::LimiteDeTempo(int segundos, int graca, std::function<void()> esgotado,
                             std::function<void()> ultimoRecurso)
    : m_esgotado(std::move(esgotado)), m_ultimoRecurso(std::move(ultimoRecurso))
{
    m_thread = std::thread([this, segundos, graca] { vigiar(segundos, graca); });
}

LimiteDeTempo::~LimiteDeTempo()
{
    {
        std::lock_guard<std::mutex> trava(m_mutex);
        m_encerrado = true;
    }
    m_fim.notify_all();
    m_thread.join();
}

void LimiteDeTempo::vigiar(int segundos, int graca)
{
    std::unique_lock<std::mutex> trava(m_mutex);
    if (m_fim.wait_for(trava, std::chrono::seconds(segundos), [this] { return m_encerrado; }))
        return;
    trava.unlock();
    m_esgotado();
    trava.lock();
    if (m_fim.wait_for(trava, std::chrono::seconds(graca), [this] { return m_encerrado; }))
        return;
    trava.unlock();
    m_ultimoRecurso();
}
