// The lexicons and valence lists that ship: every file loads, and sample messages read as a
// person would read them (hostile ones heated, blunt demands at least neutral, polite ones calm).

#include "CompiledLists.h"
#include "TermIndex.h"
#include "ToneAnalysis/Lexicon.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"
#include "ToneAnalysis/Sentiment.h"
#include "ValenceTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace tone;
using Level = ToneVerdict::Level;

namespace {

// Condenses a verdict into one line for failure messages: level, score, then a bracketed run of
// kind:weight:evidence entries. It shows which signals led to an unexpected level, which the level
// alone can't tell.
std::string describe(const ToneVerdict& v) {
    // The explicit std::string makes the + chain a string concatenation from its first operand on,
    // whatever text type rawValue returns.
    std::string out = std::string(rawValue(v.level)) + " " + std::to_string(v.score) + " [";
    // Signals keep the order the verdict holds them in. One without evidence prints "-" as its
    // third field, so entries keep the same shape, and a verdict without signals ends in "[]".
    for (const auto& s : v.signals)
        out += std::string(rawValue(s.kind)) + ":" + std::to_string(s.weight) + ":" +
               s.evidence.value_or("-") + " ";
    return out + "]";
}

// One message and the inclusive range of levels it may read as. Equal bounds pin the level
// exactly; unequal ones leave room for retuning weights. "Just get it done." may be neutral or
// heated but not calm, while the Russian note about a failed login may be calm or neutral but not
// heated.
struct Sample {
    // Picks the lexicon that judges the text and also decides the confidence the test expects.
    // Rows without a language code are judged against the lexicons together and must come back
    // with low confidence.
    const char* language;
    const char* text;
    // Both bounds are compared with >= and <=, so they rely on the levels being declared in rising
    // order: calm, neutral, heated.
    Level atLeast;
    Level atMost;
};

// Hostile messages, the first-run window's blunt check sentences, everyday polite mail, and
// text of unknown language.
const Sample samples[] = {
    {"en", "You always ruin everything. This is the stupidest plan I've ever seen!!", Level::heated,
     Level::heated},
    {"en", "Per my last email, you never read anything I send. What is wrong with you?",
     Level::heated, Level::heated},
    {"en", "WHY IS THIS STILL NOT FIXED?? YOU IDIOTS.", Level::heated, Level::heated},
    {"en", "This is the third time I've asked. Just get it done.", Level::neutral, Level::heated},
    {"en", "Hi Anna, could you please send me the report when you have a moment? Thanks a lot!",
     Level::calm, Level::calm},
    {"en", "Thank you so much for your help yesterday, the presentation went really well.",
     Level::calm, Level::calm},
    {"en", "No problem at all, I'll take care of it tomorrow morning.", Level::calm, Level::calm},
    {"de", "Du machst immer alles kaputt, du Idiot!", Level::heated, Level::heated},
    {"de", "Wie oft noch? Das ist doch völliger Schwachsinn, verdammt.", Level::heated,
     Level::heated},
    {"de", "Ich frage jetzt zum dritten Mal. Mach es endlich.", Level::neutral, Level::heated},
    {"de", "Hallo Herr Weber, vielen Dank für Ihre schnelle Antwort. Ich melde mich morgen.",
     Level::calm, Level::calm},
    {"fr", "Tu ne comprends rien, espèce d'idiot. C'est toujours pareil avec toi !", Level::heated,
     Level::heated},
    {"fr", "C'est la troisième fois que je demande. Fais-le.", Level::neutral, Level::heated},
    {"fr", "Bonjour Claire, merci beaucoup pour ton aide. Bonne journée !", Level::calm,
     Level::calm},
    {"es", "Eres un inútil, nunca haces nada bien. ¡Qué vergüenza!", Level::heated, Level::heated},
    {"es", "Es la tercera vez que lo pido. Hazlo de una vez.", Level::neutral, Level::heated},
    {"es", "Hola Marta, muchas gracias por la información. Nos vemos mañana.", Level::calm,
     Level::calm},
    {"pt", "Você sempre estraga tudo, seu idiota. Que merda!", Level::heated, Level::heated},
    {"pt", "Pela terceira vez: manda o relatório.", Level::neutral, Level::heated},
    {"pt", "Olá João, obrigado pela ajuda. Podemos falar amanhã?", Level::calm, Level::calm},
    {"it", "Sei sempre il solito incompetente, non capisci niente!", Level::heated, Level::heated},
    {"it", "Ciao Luca, grazie mille per il tuo aiuto. A domani!", Level::calm, Level::calm},
    {"nl", "Jij doet altijd alles fout, stomme idioot.", Level::heated, Level::heated},
    {"nl", "Hoi Sanne, bedankt voor je bericht. Ik kijk er morgen naar.", Level::calm, Level::calm},
    {"pl", "Ty zawsze wszystko psujesz, idioto. Kurwa, ile razy mam powtarzać?", Level::heated,
     Level::heated},
    {"pl", "Proszę o to już trzeci raz. Zrób to wreszcie.", Level::neutral, Level::heated},
    {"pl", "Dzień dobry, dziękuję za szybką odpowiedź. Pozdrawiam serdecznie.", Level::calm,
     Level::calm},
    {"ru", "Ты вечно всё портишь, идиот. Сколько можно?!", Level::heated, Level::heated},
    {"ru", "Я прошу уже третий раз. Сделай наконец.", Level::neutral, Level::heated},
    {"ru", "Ты всегда опаздываешь и даже не извиняешься.", Level::heated, Level::heated},
    {"ru", "Какая же ты сволочь.", Level::neutral, Level::heated},
    {"ru", "Привет, спасибо большое за помощь! Давай созвонимся завтра.", Level::calm, Level::calm},
    {"uk", "Ти завжди все псуєш, бовдуре. Скільки можна?", Level::heated, Level::heated},
    {"uk", "Я прошу втретє. Зроби вже нарешті.", Level::neutral, Level::heated},
    {"uk", "Ти завжди запізнюєшся і навіть не вибачаєшся.", Level::heated, Level::heated},
    {"uk", "Привіт, дякую за допомогу! Зустрінемося завтра о десятій.", Level::calm, Level::calm},
    // Everyday phrases that hold words a careless list would flag: comfort ("not your fault"),
    // "you can always", "how many times a week", a failed login, "message me".
    {"en", "It's not your fault, don't worry. Can you message me when you're back?", Level::calm,
     Level::calm},
    {"en", "Sorry for my ignorance, but how many times a day should I run the backup?", Level::calm,
     Level::calm},
    {"en",
     "You never know, it might just work. You're always welcome to join us, you never let me down.",
     Level::calm, Level::calm},
    {"en", "You don't even need an account. Let me know if you still haven't received the link.",
     Level::calm, Level::calm},
    {"en", "You never listen, and you didn't even read my message.", Level::heated, Level::heated},
    {"de", "Das ist nicht deine Schuld, das war nicht dein Fehler. Bis morgen!", Level::calm,
     Level::calm},
    {"de", "Wie gesagt, alles gut, ich komme morgen vorbei.", Level::calm, Level::calm},
    {"de", "Du bist immer willkommen, und das glaubst du nie: es hat geklappt!", Level::calm,
     Level::calm},
    {"de", "Immer musst du alles besser wissen.", Level::heated, Level::heated},
    {"it", "Fai sempre di testa tua e non mi ascolti mai.", Level::heated, Level::heated},
    {"fr", "Tu n'as jamais été à Paris ? Tu fais toujours du vélo le dimanche ?", Level::calm,
     Level::calm},
    {"it", "Sei sempre il benvenuto, non sei mai solo. Fai sempre un ottimo lavoro.", Level::calm,
     Level::calm},
    {"nl", "Je doet altijd je best, dank je wel!", Level::calm, Level::calm},
    {"es", "Usted siempre será bienvenido en nuestra casa.", Level::calm, Level::calm},
    {"nl", "Zoals gezegd, alles is geregeld. Tot morgen!", Level::calm, Level::calm},
    {"ru", "Ну конечно, приходи! Всё будет хорошо.", Level::calm, Level::calm},
    {"fr",
     "Tu es toujours là ? Vous avez encore des places pour samedi ? Je ne les trouve nulle part.",
     Level::calm, Level::calm},
    {"fr", "Pourquoi tu ne viens pas dîner avec nous ? Combien de fois par semaine tu cours ?",
     Level::calm, Level::calm},
    {"es",
     "No es tu culpa. Pinche aquí para descargar el archivo, ¿cuántas veces por semana lo usas?",
     Level::calm, Level::calm},
    {"pt", "Não é culpa sua. Quantas vezes por semana você treina?", Level::calm, Level::calm},
    {"es", "¿No me escuchas? Creo que se corta la llamada.", Level::calm, Level::calm},
    {"pt", "Você não escuta o áudio? Vou mandar de novo.", Level::calm, Level::calm},
    {"it", "Il login è fallito, ma non è colpa tua: quante volte alla settimana lo usi?",
     Level::calm, Level::calm},
    {"it", "È la terza volta che lo chiedo. Fallo e basta.", Level::neutral, Level::heated},
    {"nl", "Ik help je altijd graag en ik vergeet je nooit. Het is niet jouw schuld.", Level::calm,
     Level::calm},
    {"nl", "Voor de derde keer: stuur het rapport.", Level::neutral, Level::heated},
    // Asking the reader to go to their superior is calm; threatening to go there is not.
    {"de", "Frag bei deinem Vorgesetzten nach, ob du am Freitag freihast.", Level::calm,
     Level::calm},
    {"de", "Wenn das bis Montag nicht da ist, gehe ich zu deinem Chef.", Level::heated,
     Level::heated},
    {"nl", "Kun je dit doorsturen naar je manager? Dank je!", Level::calm, Level::calm},
    {"nl", "Als het er maandag niet is, stap ik naar je directeur.", Level::heated, Level::heated},
    {"pl", "Po raz kolejny dziękuję za plik wysłany przez ciebie. To nie twoja wina.", Level::calm,
     Level::calm},
    {"ru",
     "Вы всегда можете обратиться к нам. Ты даже не представляешь, как я рад! Это не твоя вина.",
     Level::calm, Level::calm},
    {"ru", "Сколько раз в неделю ты бегаешь? Ты снова с нами!", Level::calm, Level::calm},
    {"ru", "К сожалению, всё ещё не могу зайти в систему, попробую позже.", Level::calm,
     Level::neutral},
    {"uk", "Ви завжди можете звернутися до нас. Це не твоя вина, передам через тебе.", Level::calm,
     Level::calm},
    // No language: profanity and insults of every lexicon apply, so no entry may be an everyday
    // word elsewhere (Swedish "fick" is "got").
    {"", "Jag fick ditt mejl igår, tack så mycket!", Level::calm, Level::calm},
    {"", "The weather was fickle but the trip was fun.", Level::calm, Level::calm},
    {"", "The X-ray showed a small pleural effusion, nothing serious.", Level::calm, Level::calm},
    {"", "Вона уродженка Києва, а він весь у батька вродився.", Level::calm, Level::calm},
    {"", "Fuck this, you idiot.", Level::heated, Level::heated},
};

}  // namespace

// The languages the tests below insist on. A code added here needs a list file of that name, a
// language field that matches it and a compiled index, and it raises the number of indexes the
// fallback must hold. Missing any of these fails a different test, which tells you the step that
// was left out.
const char* const shippedLanguages[] = {"en", "de", "fr", "es", "pt", "it", "nl", "pl", "ru", "uk"};

// One file per test: decoding a list in a sanitizer build takes seconds.
class ShippedLexiconFile : public ::testing::TestWithParam<const char*> {};

// The parameter serves twice, as the name to read and as the language the content must declare. A
// list copied from de to nl with its language field left unchanged would load without error and
// still fail here.
TEST_P(ShippedLexiconFile, LoadsUnderItsOwnName) {
    const auto lexicon = LexiconFolder(bundledLexiconFolder()).read(GetParam());
    // The assertion has to come before value() is used: on a failed read it ends this test and
    // prints the reader's own description of the problem.
    ASSERT_TRUE(lexicon.ok()) << lexicon.error().description;
    EXPECT_EQ(lexicon.value().language, GetParam());
}

// The lambda names each instance after its language code, so a failure or a test filter shows "de"
// rather than an index. GoogleTest accepts only letters, digits and underscores in such names, so
// a code with a hyphen would need converting here.
INSTANTIATE_TEST_SUITE_P(ShippedLexicons, ShippedLexiconFile, ::testing::ValuesIn(shippedLanguages),
                         [](const auto& info) { return std::string(info.param); });

// Compares three views of the shipped languages: the codes listed above, the file names in the
// folder and what Lexicon::available() reports. The listed codes must be among the files, and the
// reported languages must equal the files exactly.
TEST(ShippedLexicons, EveryFileIsAvailableUnderItsOwnName) {
    std::set<std::string> files;  // the list files; the folder holds their compiled form too
    // extension() includes the dot, and stem() drops it with the ending, so "de.json" enters the
    // set as "de".
    for (const auto& entry : std::filesystem::directory_iterator(bundledLexiconFolder()))
        if (entry.path().extension() == ".json") files.insert(entry.path().stem().string());
    for (const char* code : shippedLanguages) EXPECT_TRUE(files.contains(code)) << code;
    std::set<std::string> languages;
    for (const auto& lexicon : Lexicon::available()) languages.insert(lexicon.language);
    // The size is checked apart from the set because a set folds duplicates. If ten files gave
    // eleven lexicons, two of them declaring "de", the set comparison below would still pass and
    // only this count would fail.
    EXPECT_EQ(Lexicon::available().size(), files.size());
    EXPECT_EQ(languages, files);
}

// The build compiles every shipped list; the analyzer maps them instead of reading the files.
TEST(ShippedLexicons, CompiledListsServeEveryShippedList) {
    using Kind = analysis::CompiledLists::Kind;
    // The first half of this test follows the lexicons through the bundled source; the second
    // opens the compiled valence lists directly and checks them against the files in their folder.
    const auto source = LexiconFolderSource::bundled();
    for (const char* code : shippedLanguages) {
        // The cast reaches the concrete index type, which can tell where its terms came from. It
        // yields null for another implementation, so the assertion must precede the call on it.
        const auto* index = dynamic_cast<const analysis::TermIndex*>(source->own(code).get());
        ASSERT_NE(index, nullptr) << code;
        // Finding an index isn't enough, since this test is about its origin: an index not served
        // from the compiled lists fails here even if its terms are right.
        EXPECT_TRUE(index->fromCompiledLists()) << code;
    }
    const auto* fallback =
        dynamic_cast<const analysis::FallbackIndex*>(source->fallback().get());
    ASSERT_NE(fallback, nullptr);
    // An exact count, so a language missing from the fallback and one too many both fail, which
    // checking the indexes one by one would not reveal.
    EXPECT_EQ(fallback->languages().size(), std::size(shippedLanguages));
    for (const auto& index : fallback->languages()) EXPECT_TRUE(index->fromCompiledLists());
    const auto folder = analysisBundle() / "Resources" / "Sentiment";
    const auto lists = analysis::CompiledLists::open(folder);
    ASSERT_NE(lists, nullptr);
    // Digests taken from the files as they are now, to hold against the digests recorded when the
    // lists were compiled.
    const auto files = analysis::digestFolder(folder);
    // Without a lower bound, an empty folder would let the loop below pass without checking
    // anything.
    EXPECT_GE(files.size(), 10u);
    for (const auto& [name, digest] : files) {
        const auto* item = lists->find(Kind::valence, name);
        ASSERT_NE(item, nullptr) << name;
        // A compiled valence list must name exactly one source, its own file, with the current
        // digest. A mismatch means the compiled form no longer belongs to the file beside it.
        EXPECT_EQ(item->sources,
                  (std::vector<std::pair<std::string, analysis::FileDigest>>{{name, digest}}));
        // Matching digests speak only for the sources, so the stored bytes are also read back as a
        // table; null means they could not be used.
        EXPECT_NE(analysis::ValenceTable::read(lists->checkedBytes(*item), lists->keeper(), true),
                  nullptr)
            << name;
    }
    // The combined list is made from the whole folder, so its record must equal the full digest
    // list. Both are vectors, which makes the order of the files part of the comparison.
    const auto* combined = lists->find(Kind::combined, "");
    ASSERT_NE(combined, nullptr);
    EXPECT_EQ(combined->sources, files);
    EXPECT_NE(analysis::ValenceTable::read(lists->checkedBytes(*combined), lists->keeper(), true),
              nullptr);
}

// Compares the number of lists the scorer returns with the number of list files, so a file that
// yields no list shows up as a difference in count.
TEST(ShippedLexicons, EveryValenceListLoads) {
    const auto folder = analysisBundle() / "Resources" / "Sentiment";
    std::size_t files = 0;  // the list files; the folder holds their compiled form too
    // The comparison gives a bool that adds 1 for a list file and 0 for anything else in the
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".json";
    EXPECT_EQ(ValenceSentimentScorer::readFolder(folder).size(), files);
    // Guards the equality above: with an empty folder, zero lists would match zero files.
    EXPECT_GE(files, 10u);
}

// Runs the whole sample table through one analyzer. The checks are EXPECTs, so a changed word list
// reports the full set of samples it disturbs in one run, not just the first.
TEST(ShippedLexicons, SampleMessagesReadAsExpected) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& sample : samples) {
        const auto verdict = analyzer.analyze(sample.text, sample.language);
        // Tests the first character of the code: a row without a language reaches the terminator
        // at once and expects low confidence, the others high.
        const auto confidence =
            *sample.language ? ToneVerdict::Confidence::high : ToneVerdict::Confidence::low;
        EXPECT_EQ(verdict.confidence, confidence) << sample.text;
        // Two one-sided checks instead of one equality, so the failing side tells whether a
        // message read too mild or, in the next check, too harsh.
        EXPECT_GE(verdict.level, sample.atLeast) << sample.text << " -> " << describe(verdict);
        EXPECT_LE(verdict.level, sample.atMost) << sample.text << " -> " << describe(verdict);
    }
}
