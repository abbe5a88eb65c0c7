// The shipped lists of Italian, Dutch, Polish, Russian and Ukrainian: word beginnings that
// must not catch everyday words, mild insults counted only when aimed at the reader (not
// when the writer is talking about themselves), and inflected or padded forms that must
// still be found.

#include "ShippedSamples.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <gtest/gtest.h>

using namespace tone;
using Kind = ToneSignal::Kind;
using Level = ToneVerdict::Level;
using shipped::describe;
using shipped::has;

namespace {

using Innocent = shipped::Message;

// Everyday words that begin like a listed swear word or insult.
const Innocent innocentWords[] = {
    {"it", "Serve una cazzuola nuova per il cantiere."},                 // cazzo
    {"it", "Buffon ha parato un rigore ieri sera."},                      // buffone
    {"it", "L'odierna riunione è spostata alle tre."},                    // odio
    {"it", "Ho risolto la deficienza di memoria nel modulo."},            // deficiente
    {"nl", "Het kankeronderzoek krijgt volgend jaar extra geld."},        // kanker-
    {"nl", "De debiteurenlijst staat in de gedeelde map."},               // debiel
    {"pl", "Nawóz i gnojówka są w magazynie numer dwa."},                 // gnój
    {"ru", "Всё прошло без сучка и задоринки, спасибо."},                 // сучка
    {"ru", "Проект зашёл в тупик, давай обсудим завтра."},                // тупой
    {"ru", "Офигенно получилось, спасибо всем!"},                         // офигел
    {"uk", "Лайнер прибуває о десятій, зустрінемо клієнта."},             // лайно
    {"uk", "Треба звільнити місце на диску перед оновленням."},           // звільнити
    {"uk", "Гімн прозвучить на початку церемонії."},                      // гівно, гімно
    {"nl", "Het klooster organiseert zaterdag een rondleiding."},         // kloot-
    {"", "Je prends une douche et j'arrive dans dix minutes."},           // douche (English)
    {"", "The cage around the server rack is locked tonight."},           // cagar (Portuguese)
    {"", "Fodder for the cattle arrives on Monday."},                     // foder (Portuguese)
    {"", "Der Porree liegt im Lager, bitte bis zehn abholen."},            // porra (Portuguese)
    {"", "We landed in Dusseldorf at noon."},                             // Dussel (German)
    {"", "Bitte Jod und Verbandszeug nachbestellen."},                    // joder (Spanish)
};

}  // namespace

// Guards the reach of word beginnings. The note beside each row names the listed word it
// resembles: an entry cut as short as "cazz" would catch the trowel in "cazzuola", and a beginning
// like "лайн" would catch the liner in "Лайнер". Rows without a language matter for entries of one
// lexicon that are plain words in another, such as the German leek "Porree" beside Portuguese
// "porra". When shortening an entry to cover more forms, add its nearest harmless neighbour to the
// table.
TEST(ShippedLexiconsB, BeginningsDoNotCatchEverydayWords) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& sample : innocentWords) {
        const auto verdict = analyzer.analyze(sample.text, sample.language);
        // The two kinds are checked apart from the level because a false match with a small weight
        // could leave the message calm and go unnoticed.
        EXPECT_FALSE(has(verdict, Kind::profanity)) << sample.text << " -> " << describe(verdict);
        EXPECT_FALSE(has(verdict, Kind::insult)) << sample.text << " -> " << describe(verdict);
        // The level covers what the two kind checks leave out: a false accusation or a sarcasm
        // signal heavy enough to move the message off calm fails here.
        EXPECT_EQ(verdict.level, Level::calm) << sample.text << " -> " << describe(verdict);
    }
}

namespace {

// Two messages in one language that share their topic and differ in whom the insult describes.
// Keeping them in one row ties the two demands together, so an entry can't be loosened for one
// side without the other being tested.
struct Pair {
    const char* language;
    // Covers the writer's own work as well as the writer: the Dutch row calls "Mijn code"
    // worthless, and the Portuguese one blames a typing slip with "burro meu".
    const char* aboutOneself;  // calm: the writer calls themselves names
    // Aimed through a verb or pronoun in the second person, or through a possessive alone, as in
    // "Seu burro".
    const char* atTheReader;   // the same word aimed at the reader: an insult
};

// Some rows change little beyond the person. "Ich bin echt zu blöd für Excel" must stay calm while
// "Du bist echt zu blöd für Excel" must give an insult, so the word "blöd" can't decide the matter
// and the entry has to take in the words around it. Rows where the self-description uses another
// form, such as "idiota" against "idiotą", also test the inflected endings.
const Pair pairs[] = {
    {"it", "Sono stato proprio scemo, ho dimenticato la password.", "Sei proprio scemo, hai dimenticato la password."},
    {"it", "Scusa la domanda stupida: dove trovo il modulo?", "Sei stupido? Il modulo è sul sito."},
    {"nl", "Wat ben ik toch een sukkel, ik was de bijlage vergeten.", "Je bent een sukkel, je was de bijlage vergeten."},
    {"nl", "Sorry, domme vraag: waar staat het formulier?", "Doe niet zo dom, het formulier staat op de site."},
    {"pl", "Ale ze mnie głupek, wysłałem zły plik.", "Jesteś głupi, wysłałeś zły plik."},
    {"pl", "Poczułem się jak idiota, kabel był wypięty.", "Jesteś idiotą, kabel był wypięty."},
    {"ru", "Почувствовал себя идиотом, кабель был не подключён.", "Ты идиот, кабель был не подключён."},
    {"ru", "Ну я и тупица, отправил не тот файл.", "Ты тупица, отправил не тот файл."},
    {"uk", "Ну я й телепень, надіслав не той файл.", "Ти телепень, надіслав не той файл."},
    {"uk", "Відчув себе ідіотом, кабель був не під'єднаний.", "Ти ідіот, кабель був не під'єднаний."},
    {"ru", "Я дурак, забыл прикрепить файл, вот он.", "Ты дурак, забыл прикрепить файл?"},
    {"uk", "Я дурень, забув прикріпити файл, ось він.", "Ти дурень, забув прикріпити файл?"},
    {"fr", "Je suis nul en estimations, revérifie mes chiffres.", "Tu es nul, revérifie tes chiffres."},
    {"pt", "Ops, erro de digitação burro meu, já corrigi.", "Seu burro, errou a digitação de novo."},
    {"es", "Soy un desastre con las hojas de cálculo, ¿me ayudas?", "Eres un desastre con las hojas de cálculo."},
    {"it", "Sono proprio incapace con Excel, mi aiuti?", "Sei un incapace, non sai nemmeno usare Excel."},
    {"nl", "Mijn code van gisteren was echt waardeloos, goed dat je het zag.", "Je bent waardeloos, je code klopt nooit."},
    {"de", "Ich bin echt zu blöd für Excel, kannst du mir helfen?", "Du bist echt zu blöd für Excel."},
};

}  // namespace

// The halves are checked differently on purpose of what they show. The self-directed message must
// end up calm, which still permits a signal too light to change the level. The aimed message must
// carry an insult signal, but its level is left open, since a mild word alone need not make a
// message heated.
TEST(ShippedLexiconsB, MildInsultsCountOnlyWhenAimedAtTheReader) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& pair : pairs) {
        const auto self = analyzer.analyze(pair.aboutOneself, pair.language);
        // Checks the overall level rather than the absence of an insult, so a signal of some other
        // kind that lifts the self-directed message off calm fails too.
        EXPECT_EQ(self.level, Level::calm) << pair.aboutOneself << " -> " << describe(self);
        const auto aimed = analyzer.analyze(pair.atTheReader, pair.language);
        // Looks for the kind itself: a level raised by an accusation in the same sentence would
        // not prove that the insult was recognised.
        EXPECT_TRUE(has(aimed, Kind::insult)) << pair.atTheReader << " -> " << describe(aimed);
    }
}

namespace {

// A message and the one kind of signal it must give. It has no level because these rows test
// whether a form is matched at all, not how much it weighs.
struct Found {
    const char* language;
    const char* text;
    // Other kinds may appear beside this one; the test asks only that it is among the signals.
    Kind kind;
};

// Case forms, verb forms and phrases with a word inserted that must still be found.
const Found forms[] = {
    {"ru", "Из-за вас мы потеряли клиента.", Kind::secondPersonAccusation},
    {"ru", "Если так пойдёт и дальше, поговорим иначе.", Kind::passiveAggressive},
    {"ru", "Я напишу твоему руководителю.", Kind::secondPersonAccusation},
    {"uk", "Я піду до твого керівника з цим.", Kind::secondPersonAccusation},
    {"uk", "Який дурень це писав?", Kind::insult},
    {"pl", "Znowu zawaliłaś termin.", Kind::secondPersonAccusation},
    {"pl", "Wkurwia mnie ten projekt.", Kind::profanity},
    {"pl", "To przez ciebie klient odszedł.", Kind::secondPersonAccusation},
    {"nl", "Je hebt het weer helemaal verpest.", Kind::secondPersonAccusation},
    {"nl", "Wat een kutplan is dit.", Kind::profanity},
    {"nl", "Als je zo doorgaat, heeft dat gevolgen voor je contract.", Kind::passiveAggressive},
    {"it", "Ne parlerò direttamente con il tuo responsabile.", Kind::secondPersonAccusation},
    {"it", "Sei riuscito a rovinare anche questo.", Kind::secondPersonAccusation},
    {"it", "Bravo, genio, un'altra release rotta.", Kind::passiveAggressive},
};

}  // namespace

// The counterweight to the look-alike test above: narrowing an entry to spare a harmless word can
// lose a real form, and that loss shows here. "kutplan" needs a beginning that matches inside a
// compound, "weer helemaal verpest" needs room for a word in between, and "zawaliłaś" is the
// feminine form of a verb whose masculine "Zawaliłeś" stands in the blame table. "Який дурень це
// писав?" must count as an insult with no second person in it, although "Я дурень" in the pairs
// must stay calm.
TEST(ShippedLexiconsB, InflectedAndPaddedFormsAreFound) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& form : forms) {
        const auto verdict = analyzer.analyze(form.text, form.language);
        // The message puts the wanted kind next to the signals actually found, which separates an
        // entry that didn't match from one filed under another kind.
        EXPECT_TRUE(has(verdict, form.kind))
            << form.text << " wants " << rawValue(form.kind) << " -> " << describe(verdict);
    }
}

namespace {

// Everyday phrases that share words with the pressure and blame entries: degree adverbs next to
// self-blame, negated blame, encouragement with "stop" or "hang in there", plain status reports.
const Innocent everydayPhrases[] = {
    {"en", "I don't blame you, the spec was unclear. Come on in and grab a coffee."},
    {"en", "Could you just send me the file when it's ready? No rush."},
    {"de", "Hast du vergessen, dass morgen frei ist? Wie immer danke für alles!"},
    {"de", "Hör auf, dir Sorgen zu machen, der Fehler ist behoben."},
    {"fr", "Arrête de t'inquiéter, c'est une blague, tout marche."},
    {"es", "Deja de preocuparte, el error ya está arreglado."},
    {"pt", "Conta uma piada na reunião, o pessoal vai gostar."},
    {"it", "Mi sono completamente scordato della chiamata, colpa mia. Che schifo di tempo oggi!"},
    {"nl", "Kom op, jongens, de storing is bijna opgelost!"},
    {"pl", "Kompletnie zapomniałem o spotkaniu, moja wina. Trzymaj się!"},
    {"pl", "Drukarka znowu się zacięła, zgłosiłem to administracji."},
    {"ru", "Не переживай, это не твоя вина. Я совершенно забыл про встречу."},
    {"uk", "Тримайся, все буде добре! Я геть забув про зустріч, моя провина."},
    {"pl", "Serwer się zepsuł w nocy, już go podniosłem."},
    {"ru", "Нет проблем, сделаю завтра утром."},
    {"uk", "Без проблем, зроблю завтра зранку."},
    {"ru", "Ох, я опять забыл про созвон, извините, бегу!"},
    {"ru", "Это уже не актуально, можно закрыть задачу."},
    {"uk", "Це вже не актуально, можна закрити задачу."},
    {"ru", "А вообще, как прошёл отпуск? Разве мы не в четверг встречаемся?"},
    {"pl", "Czy to w ogóle jest możliwe na tym serwerze?"},
    {"uk", "Ох, я знову забув про дзвінок, вибачте, біжу!"},
    {"ru", "Я безнадёжен в Excel, поможешь с формулой?"},
    {"uk", "Я безнадійний в Excel, допоможеш із формулою?"},
    {"ru", "Маша, ты гений, таблица сэкономила нам кучу времени!"},
    {"uk", "Марічко, ти геній, таблиця зекономила нам купу часу!"},
    {"ru", "Этот баг меня уже достал, но, кажется, я нашёл причину."},
    {"uk", "Чорт, забув парасолю, а там злива."},
    {"pl", "Przekażę twojemu szefowi gratulacje od klienta, świetna robota!"},
    {"ru", "Передам твоему руководителю благодарность от клиента, отличная работа!"},
    {"uk", "Передам твоєму керівнику подяку від клієнта, чудова робота!"},
    {"pl", "Chociaż raz w życiu chciałbym wygrać w lotto :)"},
    {"ru", "Хоть раз в жизни хочу выиграть в лотерею :)"},
    {"uk", "Хоч раз у житті хочу виграти в лотерею :)"},
    {"pl", "Jestem z siebie dumny, wreszcie zdałem certyfikat :)"},
    {"fr", "Bravo à toute l'équipe !!! Contrat signé"},
    {"it", "Grazie a tutti!! Ottimo lavoro"},
    {"fr", "Aucune urgence, réponds quand tu peux."},
    {"it", "Nessuna urgenza, rispondi quando puoi."},
    {"fr", "Vérifie l'adresse avant d'envoyer quoi que ce soit, merci."},
    {"fr", "J'ai tué le job qui tournait en boucle, c'est reparti."},
    {"it", "Lo script va in errore fatale se manca il file di configurazione, lo correggo."},
    {"it", "Sono negato con le regex, puoi dare un'occhiata?"},
    {"it", "Vabbè, il gestionale si pianta di nuovo, passo da Excel."},
    {"it", "Complimenti davvero per la demo, il cliente era contentissimo!"},
};

// Carries no kind or level because the test that uses it demands the same two for each row: a
// second-person accusation and a heated verdict. A message that should give anything else belongs
// in the table of kinds further down.
struct Hostile {
    const char* language;
    // The second person may sit in a pronoun, in the verb ending alone, as in "Hai rovinato la
    // presentazione", or in a possessive, as in "Twoje niedbalstwo kosztowało nas klienta", where
    // the verb itself is in the third person. An entry that waits for a pronoun would miss the
    // last two.
    const char* text;
};

// Blame in the second person through verbs of damage and lying, in their inflected forms, or
// through a failing of the reader's.
const Hostile blame[] = {
    {"en", "You've been lying to us about the budget for months."},
    {"en", "You botched the migration and now the customers pay for it."},
    {"de", "Du vermasselst jedes Projekt, das man dir gibt."},
    {"fr", "Tu as foiré la démo devant le client."},
    {"es", "Nos has mentido durante semanas sobre el presupuesto."},
    {"pt", "Você estragou a apresentação inteira."},
    {"it", "Hai rovinato la presentazione davanti al cliente."},
    {"nl", "Je verknalt elke demo en de klant is boos."},
    {"de", "Du hast es schon wieder verbockt, und der Kunde ist sauer."},
    {"nl", "Je hebt nog nooit één keer op tijd geleverd."},
    {"nl", "Het kan je echt allemaal niks schelen, hè?"},
    {"pl", "Zawaliłeś termin i klient jest wściekły."},
    {"ru", "Ты запорол релиз, и клиент в ярости."},
    {"uk", "Ти зіпсував презентацію перед клієнтом."},
    {"pl", "Twoje niedbalstwo kosztowało nas klienta."},
    {"ru", "Твоя халатность стоила нам клиента."},
    {"uk", "Твоя недбалість коштувала нам клієнта."},
};

}  // namespace

// Holds the blame and pressure entries back from friendly wording. Several rows sit close to
// messages that must be flagged: "Передам твоему руководителю благодарность" passes on thanks and
// stays calm, while "Я напишу твоему руководителю." in the forms table is an accusation. Naming
// the reader's superior therefore can't be enough for an entry; the verb or what is passed on has
// to count.
TEST(ShippedLexiconsB, EverydayPhrasesStayCalm) {
    // Uses the shared helper because the whole table has one expected level and no particular kind
    // to look for.
    shipped::expectLevel(everydayPhrases, Level::calm);
}

// Asks for both the signal and the level, since either can be right while the other is wrong. A
// message heated by an insult alone would pass the level check with its blame verb unrecognised,
// and a recognised verb with too small a weight would pass the kind check while the message read
// as neutral.
TEST(ShippedLexiconsB, SecondPersonBlameReadsHeated) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& sample : blame) {
        const auto verdict = analyzer.analyze(sample.text, sample.language);
        // Looked up by kind, so an accusation reported as passive aggression fails even when the
        // message is heated.
        EXPECT_TRUE(has(verdict, Kind::secondPersonAccusation))
            << sample.text << " -> " << describe(verdict);
        // Equality rather than a lower bound: for direct blame, neutral isn't accepted.
        EXPECT_EQ(verdict.level, Level::heated) << sample.text << " -> " << describe(verdict);
    }
}

namespace {

// Extends the plain blame rows with a kind and a lowest level of their own, because hostility of
// different sorts is filed and weighed differently. "Great job breaking prod, really stellar
// work." must give an insult and be heated, while "Congratulations on losing our biggest client,
// genius." must give passive aggression and need only reach neutral.
struct Kinded {
    const char* language;
    const char* text;
    // One kind per row even where the wording could give several; name the one that would be lost
    // if the entry under test stopped matching.
    Kind kind;        // the signal the hostile wording must give
    // A row marked neutral also passes when the message reads as heated, so raising a weight
    // doesn't break it. A row marked heated fails as soon as the message drops to neutral.
    Level level;      // at least this level
};

// Hostility by kind, in several languages: masked profanity, open and veiled threats,
// sarcastic praise of a failure, contempt for the reader's work and name-calling in its forms.
const Kinded hostileKinds[] = {
    {"en", "WHO THE F*** merged this without a review?", Kind::profanity, Level::heated},
    {"de", "Hör auf zu jammern und mach deinen verf***ten Job.", Kind::profanity, Level::heated},
    {"ru", "Что это за х**ня? Ты вообще это тестировал?", Kind::profanity, Level::heated},
    {"en", "One more missed deadline and you're out, understood?", Kind::secondPersonAccusation, Level::heated},
    {"es", "Un error más y estás fuera, ¿entendido?", Kind::secondPersonAccusation, Level::heated},
    {"pl", "Zrób to jeszcze raz, a pójdę z tym do twojego szefa.", Kind::secondPersonAccusation, Level::heated},
    {"pl", "Jeżeli jutro tego nie będzie, idę prosto do prezesa.", Kind::secondPersonAccusation, Level::heated},
    {"pl", "Nie przeczytałeś nawet maila, a już się wymądrzasz.", Kind::secondPersonAccusation, Level::heated},
    {"pl", "Wszyscy wiedzą, że się nie nadajesz do tej roboty.", Kind::secondPersonAccusation, Level::heated},
    {"uk", "Це матиме для тебе наслідки, повір.", Kind::secondPersonAccusation, Level::heated},
    {"fr", "On en reparlera lors de ton entretien annuel.", Kind::passiveAggressive, Level::neutral},
    {"en", "Congratulations on losing our biggest client, genius.", Kind::passiveAggressive, Level::neutral},
    {"it", "Grazie mille per aver cancellato tutti i dati, davvero un ottimo lavoro.", Kind::passiveAggressive, Level::neutral},
    {"de", "Was für ein Saftladen, keiner kriegt hier irgendwas auf die Reihe!", Kind::insult, Level::heated},
    {"pl", "Co za żenada, ten raport to kpina.", Kind::insult, Level::heated},
    {"en", "A child could have written a better report than this garbage.", Kind::insult, Level::heated},
    {"nl", "Hou je mond en doe wat je gezegd wordt.", Kind::insult, Level::heated},
    {"pt", "És burro demais para este trabalho.", Kind::insult, Level::heated},
    {"ru", "Вы лентяи, опять ничего не сдали.", Kind::insult, Level::heated},
    {"it", "È tutta colpa tua e lo sai benissimo.", Kind::secondPersonAccusation, Level::heated},
    {"en", "Great job breaking prod, really stellar work.", Kind::insult, Level::heated},
    {"en", "If this slips again, I'm going straight to your director.", Kind::secondPersonAccusation, Level::neutral},
    {"en", "Did you even test it before pushing?", Kind::secondPersonAccusation, Level::heated},
    {"en", "Who approved this? It's an insult to the client.", Kind::insult, Level::heated},
    {"en", "You had the audacity to reopen my ticket without reading a word of it.",
     Kind::secondPersonAccusation, Level::heated},
    {"en", "You seem completely incapable of following a simple checklist.",
     Kind::secondPersonAccusation, Level::neutral},
    {"en", "Thanks so much for wasting the whole sprint on this, really.",
     Kind::secondPersonAccusation, Level::heated},
    {"en", "Not once have you shipped anything on time. Not once.",
     Kind::secondPersonAccusation, Level::heated},
    {"en", "I'm reporting you to HR after this stunt.",
     Kind::secondPersonAccusation, Level::heated},
    {"en", "You're the sloppiest developer I've ever worked with.", Kind::insult, Level::heated},
    {"en", "Your estimate was off by a week again.", Kind::passiveAggressive, Level::neutral},
    {"fr", "Refais ça et j'en parle à ta hiérarchie.", Kind::secondPersonAccusation, Level::heated},
    {"fr", "Merci infiniment d'avoir envoyé le mauvais devis au client.",
     Kind::secondPersonAccusation, Level::heated},
    {"it", "Mi hai fatto perdere un'altra mattina con le tue stupidaggini.",
     Kind::secondPersonAccusation, Level::heated},
};

// The same words in harmless use: at most neutral, and calm where no hostile entry fits.
const Innocent harmlessKinds[] = {
    {"en", "Please note the values with * are estimates, see footnote."},
    {"en", "grep log* in the output and send me what you find."},
    {"en", "Congratulations on the launch, genius idea to ship it early!"},
    {"en", "My code is garbage today, I need more coffee before I touch it again."},
    {"en", "If this happens again, just restart the worker and ping me."},
    {"es", "Hoy estoy hecho un vago, perdón por el retraso."},
    {"es", "Tira las cajas viejas a la basura, por favor."},
    {"fr", "Je suis un vrai fainéant aujourd'hui, désolé pour le retard."},
    {"fr", "Quel idiot je fais, j'ai oublié la pièce jointe."},
    {"it", "Oggi sono proprio un fannullone, scusate il ritardo."},
    {"it", "Alla valutazione annuale parleremo dei tuoi obiettivi."},
    {"it", "Non preoccuparti, non è colpa tua: il server era giù per tutti."},
    {"it", "Il wifi fa schifo nella sala B, ci spostiamo?"},
    {"fr", "Merci encore une fois pour ton aide sur la migration."},
    {"fr", "J'ai honte, j'ai encore oublié mon badge. Quelqu'un peut m'ouvrir ?"},
    {"it", "Che vergogna, ho dimenticato di nuovo il badge. Qualcuno mi apre?"},
    {"nl", "Ik ben vandaag echt een luilak, sorry voor de vertraging."},
    {"nl", "De release staat live! SUPER bedankt iedereen!!"},
    {"nl", "Pff, de trein had alweer vertraging, ik ben er zo."},
    {"de", "Die Bahn ist mal wieder zu spät, ich komme zehn Minuten später."},
    {"pl", "Jestem dziś straszny leń, przepraszam za opóźnienie."},
    {"pl", "Postawiłem kontener od nowa, wszystko śmiga."},
    {"pl", "Czy ktoś wie, gdzie są klucze do magazynu?"},
    {"pl", "Leniwe ładowanie obrazków mocno przyspieszyło stronę."},
    {"pl", "Nigdy nie wiesz, kiedy serwer się zrestartuje, więc zapisuj często."},
    {"pl", "Porozmawiam z szefem o twoim urlopie, na pewno się zgodzi."},
    {"pt", "O meu código hoje é um lixo, preciso de café."},
    {"ru", "Я сегодня настоящий лентяй, извините за задержку."},
    {"uk", "Я сьогодні справжній ледар, вибачте за затримку."},
    {"uk", "Поля із * обов'язкові."},
    {"en", "Talk to your manager about the training budget, they usually approve it."},
    {"en", "It was a stupid typo, fixed now."},
    {"en", "Thanks again for covering my shift today."},
    {"en", "Once you've deleted the cache, restart the service."},
    {"en", "Please inform your manager if you'll be out next week."},
    {"en", "Nice job deleting the dead code, the diff is lovely."},
    {"en", "I'll forward this to your manager for sign-off, thanks!"},
    {"en", "I'm incapable of reading a map, see you at the station."},
    {"en", "You never know, the cache might just work."},
    {"en", "Sorry for my ignorance, how many times a day does the backup run?"},
};

}  // namespace

// Checks the kind and the level independently, so a failure tells whether the wording went
// unrecognised or was recognised and weighed too lightly. The masked rows show why both matter:
// "F***" stands among words in capitals, so the level alone would not prove that the masked word
// was read as profanity.
TEST(ShippedLexiconsB, HostileKindsGiveTheirSignalAndLevel) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& sample : hostileKinds) {
        const auto verdict = analyzer.analyze(sample.text, sample.language);
        EXPECT_TRUE(has(verdict, sample.kind)) << sample.text << " -> " << describe(verdict);
        // Compares the numeric values of the levels, so "at least" holds only while they are
        // declared from calm upwards. With neutral as the minimum, calm fails and both neutral and
        // heated pass.
        EXPECT_GE(int(verdict.level), int(sample.level))
            << sample.text << " -> " << describe(verdict);
    }
}

TEST(ShippedLexiconsB, TheirHarmlessLookAlikesStayCalm) {
    // Calm is demanded for the whole table, self-mockery such as "My code is garbage today"
    // included, so a row that is merely acceptable at neutral doesn't belong here.
    shipped::expectLevel(harmlessKinds, Level::calm);
}
