// The reference point: the npm "sentiment" package (an AFINN word-list scorer) over the same
// corpus, timed per message. Run by scripts/bench-analysis.sh after it installed the package.
"use strict";
const path = require("path");
const Sentiment = require("sentiment");
const corpus = require(path.join(__dirname, "corpus.json"));

function perMessage(messages, minimumMs) {
  const scorer = new Sentiment();
  for (let i = 0; i < 2000; i++) scorer.analyze(messages[i % messages.length].text);  // warm up
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < BigInt(minimumMs) * 1000000n) {
    for (let i = 0; i < 1000; i++) scorer.analyze(messages[(runs + i) % messages.length].text);
    runs += 1000;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / 1000 / runs;  // microseconds per message
}

for (const part of ["short", "long"]) {
  console.log(`sentiment (npm) ${part.padEnd(6)} ${perMessage(corpus[part], 2000).toFixed(2)} us/message`);
}
