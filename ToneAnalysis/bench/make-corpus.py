#!/usr/bin/env python3
"""Writes corpus.json: short messages (about 280 characters) and long texts (about 6,000
characters) in ten languages, calm and hostile mixed, built deterministically from the
sentences below. The same file feeds our benchmark and the word-list reference."""
import json, os, random

SENTENCES = {
    "en": ["Hi Anna, could you please send me the report when you have a moment?",
           "Thanks a lot for your help yesterday, the presentation went really well.",
           "You always ruin everything and never listen to anyone.",
           "Per my last email, the deadline was Friday. What is wrong with you?",
           "This is the third time I've asked. Just get it done.",
           "WHY IS THIS STILL BROKEN?? I am so tired of this mess!!",
           "No problem at all, I'll take care of it tomorrow morning.",
           "Honestly this is the stupidest plan I have ever seen, you idiot."],
    "de": ["Hallo Herr Weber, vielen Dank für Ihre schnelle Antwort.",
           "Du machst immer alles kaputt, du Idiot!",
           "Ich frage jetzt zum dritten Mal. Mach es endlich.",
           "Wie gesagt, das Treffen ist am Montag um zehn Uhr.",
           "Das ist doch völliger Schwachsinn, verdammt noch mal!"],
    "fr": ["Bonjour Claire, merci beaucoup pour ton aide, bonne journée !",
           "Tu ne comprends rien, c'est toujours pareil avec toi !",
           "C'est la troisième fois que je demande. Fais-le.",
           "Comme je l'ai déjà dit, la réunion est reportée à jeudi."],
    "es": ["Hola Marta, muchas gracias por la información, nos vemos mañana.",
           "Eres un inútil, nunca haces nada bien. ¡Qué vergüenza!",
           "Es la tercera vez que lo pido. Hazlo de una vez."],
    "pt": ["Olá João, obrigado pela ajuda. Podemos falar amanhã?",
           "Você sempre estraga tudo, seu idiota. Que merda!",
           "Como eu já disse, o relatório precisa de mais dados."],
    "it": ["Ciao Luca, grazie mille per il tuo aiuto. A domani!",
           "Sei sempre il solito incompetente, non capisci niente!",
           "Come ho già detto, la riunione è spostata a giovedì."],
    "nl": ["Hoi Sanne, bedankt voor je bericht. Ik kijk er morgen naar.",
           "Jij doet altijd alles fout, stomme idioot.",
           "Zoals ik al zei, de vergadering is verplaatst naar donderdag."],
    "pl": ["Dzień dobry, dziękuję za szybką odpowiedź. Pozdrawiam serdecznie.",
           "Ty zawsze wszystko psujesz. Ile razy mam powtarzać?",
           "Proszę o to już trzeci raz. Zrób to wreszcie."],
    "ru": ["Привет, спасибо большое за помощь! Давай созвонимся завтра.",
           "Ты вечно всё портишь, идиот. Сколько можно?!",
           "Я прошу уже третий раз. Сделай наконец."],
    "uk": ["Привіт, дякую за допомогу! Зустрінемося завтра о десятій.",
           "Ти завжди все псуєш. Скільки можна?",
           "Я прошу втретє. Зроби вже нарешті."],
}

def build(rng, language, target, paragraph_every):
    parts, length, count = [], 0, 0
    while length < target:
        sentence = rng.choice(SENTENCES[language])
        count += 1
        separator = "\n\n" if paragraph_every and count % paragraph_every == 0 else " "
        parts.append(sentence + separator)
        length += len(sentence) + len(separator)
    return "".join(parts).strip()[:target]

def main():
    rng = random.Random(2026)
    languages = sorted(SENTENCES)
    short = [{"language": languages[i % len(languages)],
              "text": build(rng, languages[i % len(languages)], 280, 0)} for i in range(200)]
    long = [{"language": languages[i % len(languages)],
             "text": build(rng, languages[i % len(languages)], 6000, 4)} for i in range(20)]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"short": short, "long": long}, f, ensure_ascii=False, indent=0)
        f.write("\n")

main()
