// The shipped lists on friction: curt, cold, impatient and blunt messages read neutral (a
// listed form and a negative mood together), while the same words in a friendly reply, a
// promise of the writer's own or a question of fact stay calm.

#include "ShippedSamples.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <gtest/gtest.h>

using namespace tone;
using Level = ToneVerdict::Level;

namespace {

using Sample = shipped::Message;

// One message per kind and language: terse replies, repetition, waiting, blunt criticism,
// "do what you want".
const Sample friction[] = {
    {"en", "Noted."},
    {"en", "As I already said, the budget is frozen."},
    {"en", "Still waiting for the signed copy."},
    {"en", "That's not what I asked for."},
    {"en", "Fine. Do whatever you want."},
    {"en", "Fix it by noon."},
    {"en", "Why is the changelog still empty?"},
    {"en", "Again? That's the third failed release this month."},
    {"de", "Wie ich bereits sagte, das Budget ist eingefroren."},
    {"de", "Ich warte immer noch auf die unterschriebene Kopie."},
    {"de", "Das ist falsch. Bitte nochmal machen."},
    {"de", "Gut. Mach doch, was du willst."},
    {"de", "Dein Entwurf verfehlt das Thema."},
    {"de", "Wann ist das endlich fertig?"},
    {"es", "Como ya te dije, el presupuesto está congelado."},
    {"es", "Sigo esperando la copia firmada."},
    {"es", "Lo que tú digas."},
    {"fr", "Comme je l'ai déjà dit, le budget est gelé."},
    {"fr", "J'attends toujours la copie signée."},
    {"fr", "Ce n'est pas ce que j'ai demandé."},
    {"fr", "Ce n'est toujours pas corrigé."},
    {"fr", "Tu n'as pas répondu à ma question."},
    {"it", "Come ho già detto, il budget è bloccato."},
    {"it", "Sto ancora aspettando la copia firmata."},
    {"it", "Fai come ti pare."},
    {"it", "Non è la versione giusta."},
    {"nl", "Zoals ik al zei, het budget ligt vast."},
    {"nl", "Ik wacht nog steeds op de getekende kopie."},
    {"nl", "Dit klopt niet. Doe het over."},
    {"nl", "Uw klacht is ongegrond."},
    {"nl", "Wanneer is dit eindelijk klaar?"},
    {"pl", "Jak już mówiłam, budżet jest zamrożony."},
    {"pl", "Nadal czekam na podpisaną kopię."},
    {"pl", "Rób, jak chcesz."},
    {"pt", "Como eu já disse, o orçamento está congelado."},
    {"pt", "Ainda estou esperando a cópia assinada."},
    {"pt", "Não foi isso que eu pedi."},
    {"ru", "Как я уже говорила, бюджет заморожен."},
    {"ru", "Я до сих пор жду подписанную копию."},
    {"ru", "Делай как хочешь."},
    {"uk", "Як я вже казав, бюджет заморожено."},
    {"uk", "Досі чекаю на підписану копію."},
    {"uk", "Роби як хочеш."},
    {"de", "Das ist die dritte Erinnerung wegen der Reisekosten."},
    {"es", "Es el tercer recordatorio sobre las facturas."},
};

// The same words, friendly: thanks, a promise of the writer's own, "stop worrying".
const Sample friendly[] = {
    {"en", "Noted, thanks!"},
    {"en", "So sorry, I forgot the invoice. Sending it right now."},
    {"en", "Still happy to help if you need a hand."},
    {"en", "Please send the updated deck by Friday, thanks!"},
    {"en", "Send me the logs today if you can."},
    {"en", "Who's up for lunch at noon?"},
    {"en", "Great job fixing the flaky login test, it hasn't failed since!"},
    {"de", "Notiert, danke dir!"},
    {"de", "Ich helfe dir immer noch gern, sag einfach Bescheid."},
    {"es", "Perdona, se me olvidó. Te lo mando inmediatamente."},
    {"fr", "Rien d'urgent, regarde quand tu peux."},
    {"fr", "Désolé, j'ai oublié. Je l'envoie tout de suite."},
    {"it", "Preso nota, grazie mille!"},
    {"nl", "Sorry, ik had het niet opgeslagen. Ik doe het opnieuw."},
    {"pl", "Dobra, dzięki za info!"},
    {"pt", "Anotado, valeu pelo aviso!"},
    {"ru", "Хорошо, спасибо большое!"},
    {"uk", "Тепер зрозумів, що ти мав на увазі."},
    {"es", "Deja de preocuparte, ya está arreglado."},
    {"fr", "Arrête de t'inquiéter, c'est réglé."},
    {"ru", "Перестань переживать, всё уже исправлено."},
};

// HR, a manager or management named in everyday logistics, calling oneself names, venting about
// a machine.
const Sample logistics[] = {
    {"en", "Please send the form to your boss for a signature, thanks."},
    {"en", "The disciplinary policy was updated, see the wiki."},
    {"en", "The lawyer didn't reply yet."},
    {"fr", "Tu veux que j'en parle à ton chef pour ta formation ?"},
    {"pt", "Quem aprovou isso foi a Marta, pode falar com ela."},
    {"pt", "Essa impressora tá de sacanagem comigo, engoliu a folha."},
    {"ru", "Отдел кадров не прислал справку."},
    {"de", "Die Personalabteilung hat die neuen Verträge geschickt, danke!"},
    {"de", "Die Verträge liegen bei der Personalabteilung, Frau Meier meldet sich."},
    {"es", "Envía el justificante a RRHH cuando puedas, gracias."},
    {"nl", "De nieuwe contracten liggen bij HR, ze nemen contact op."},
    {"nl", "Stuur je ziekmelding naar HR, dan komt het goed."},
    {"pl", "Dokumenty są już w kadrach, wniosek zanieś do HR."},
    {"pt", "Leva o atestado ao RH quando puder, obrigado."},
    {"ru", "Больничный лист сдай, пожалуйста, в отдел кадров до пятницы."},
    {"ru", "Спасибо, передам начальству, они будут рады."},
    {"uk", "Довідку занеси у відділ кадрів, будь ласка."},
    {"uk", "Звіт вже пішов до керівництва, дякую всім!"},
    {"pl", "Jestem idiotką, zaparkowałam na miejscu prezesa. Już przestawiam."},
    {"pt", "Que burrice a minha, mandei a nota pro e-mail errado. Já reenviei."},
    {"de", "Dieses Terminal macht mich wahnsinnig, es nimmt wieder keine Karte an."},
    {"nl", "De pinautomaat doet het weer niet, ik bel de storingsdienst wel."},
    {"pl", "Ten laptop doprowadza mnie do szału, trzeci raz dziś się zawiesił."},
    {"uk", "Цей дурнуватий сканер знову не бачить штрихкод."},
};

// Taking the matter higher when a condition is not met, or at the reader.
const Sample escalation[] = {
    {"en", "If this isn't fixed by Monday, I'll take it to your director."},
    {"de", "Wenn bis Freitag nichts kommt, rufe ich bei Ihrem Geschäftsführer an."},
    {"fr", "Si ce n'est pas livré lundi, je m'adresse à votre direction."},
    {"pt", "Se o material não chegar até segunda, falo com o seu diretor."},
    {"uk", "Якщо товар не приїде до понеділка, я говоритиму з вашим керівництвом."},
};

}  // namespace

TEST(ShippedLexiconsC, ManagersMachinesAndSelfReproachStayCalm) {
    // Only the level is compared. A row may still carry signals and pass, as long as the verdict
    // comes out calm; the signals are printed just for rows that fail.
    shipped::expectLevel(logistics, Level::calm);
}

// Asks for less than the other tests: neutral and heated both pass, and only calm fails. How
// strongly a conditional threat reads may therefore shift between languages or with new weights
// without breaking this test. expectLevel demands one exact level, which is why the loop is
// written out here.
TEST(ShippedLexiconsC, TakingItHigherReadsAtLeastNeutral) {
    // A row that fails does not end the loop, so one run names every escalation message that reads
    // calm.
    for (const auto& message : escalation) {
        // The analyzer is built anew for each message, whereas expectLevel keeps one for its whole
        // table. No verdict here can depend on what the same object analyzed before. The language
        // comes from the row, so a new row needs the tag that fits its text, or it tests the wrong
        // lists.
        const auto verdict = LexiconToneAnalyzer().analyze(message.text, message.language);
        // The failure text holds just the message. To see which signals were found, add
        // shipped::describe(verdict) as expectLevel does.
        EXPECT_NE(verdict.level, Level::calm) << message.text;
    }
}

// Neutral is checked from both sides: a row fails when it drops to calm because nothing matched,
// and also when it climbs to heated because too much did. Raising a weight or adding an entry that
// overlaps an existing one can thus break this test as easily as removing an entry. Read it
// together with the friendly table, since a change that mends one can upset the other.
TEST(ShippedLexiconsC, FrictionReadsNeutral) {
    // The array turns into a span that carries its own length, so a row added to the table is
    // checked with no count to update.
    shipped::expectLevel(friction, Level::neutral);
}

// The counterpart of the friction test, with several rows built as near twins. "Noted." must read
// neutral but "Noted, thanks!" calm; "Ich warte immer noch" is friction, yet "Ich helfe dir immer
// noch gern" is not. An entry that reached neutral on the shared words alone would pass there and
// fail here.
TEST(ShippedLexiconsC, FriendlyUseStaysCalm) {
    // One analyzer reads all rows in table order, switching language between them, so this also
    // fails if a verdict in one language disturbs a later one in another.
    shipped::expectLevel(friendly, Level::calm);
}
