#include "PeriodoRelativo.h"

#include <QRegularExpression>

namespace {

// A scheduler line that asks for more than ten years is a typing error.
constexpr int maximoDias = 3660;

} // namespace

std::optional<PeriodoRelativo> PeriodoRelativo::calcular(const QString &nome, const QDate &hoje)
{
    if (!hoje.isValid())
        return std::nullopt;
    const QDate ontem = hoje.addDays(-1);
    if (nome == QLatin1String("yesterday"))
        return PeriodoRelativo{ontem, ontem};
    if (nome == QLatin1String("previous-week")) {
        // dayOfWeek(): Monday 1 ... Sunday 7.
        const QDate segundaDestaSemana = hoje.addDays(1 - hoje.dayOfWeek());
        return PeriodoRelativo{segundaDestaSemana.addDays(-7), segundaDestaSemana.addDays(-1)};
    }
    const QDate primeiroDoMes(hoje.year(), hoje.month(), 1);
    if (nome == QLatin1String("previous-month"))
        return PeriodoRelativo{primeiroDoMes.addMonths(-1), primeiroDoMes.addDays(-1)};
    if (nome == QLatin1String("month-to-date"))
        return PeriodoRelativo{primeiroDoMes, hoje};
    // Anchored as a whole: "$" alone would also match before a final line break.
    static const QRegularExpression ultimosDias(
        QRegularExpression::anchoredPattern(QStringLiteral("last-([1-9][0-9]{0,3})-days")));
    const QRegularExpressionMatch m = ultimosDias.match(nome);
    if (m.hasMatch()) {
        const int dias = m.captured(1).toInt();
        if (dias > maximoDias)
            return std::nullopt;
        return PeriodoRelativo{ontem.addDays(1 - dias), ontem};
    }
    return std::nullopt;
}

QString PeriodoRelativo::nomes()
{
    return QStringLiteral("yesterday, previous-week, previous-month, month-to-date, last-N-days (N de 1 a %1)")
        .arg(maximoDias);
}
