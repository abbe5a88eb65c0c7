// The reference point: the npm "sentiment" package (an AFINN word-list scorer) over the same
// corpus, CPU time per message. Run by scripts/bench-analysis.sh after it installed the package.
// Usage: node sentiment-reference.js [milliseconds per part, default 2000]
"use strict";
const path = require("path");
const Sentiment = require("sentiment");
const corpus = require(path.join(__dirname, "corpus.json"));

function cpuMicroseconds() {
  const usage = process.cpuUsage();
  return usage.user + usage.system;
}

function perMessage(messages, minimumMs) {
  const scorer = new Sentiment();
  for (let i = 0; i < 2000; i++) scorer.analyze(messages[i % messages.length].text);  // warm up
  let runs = 0;
  const start = cpuMicroseconds();
  let elapsed = 0;
  while (elapsed < minimumMs * 1000) {
    for (let i = 0; i < 1000; i++) scorer.analyze(messages[(runs + i) % messages.length].text);
    runs += 1000;
    elapsed = cpuMicroseconds() - start;
  }
  return elapsed / runs;  // microseconds per message
}

const minimumMs = Number(process.argv[2] || 2000);
for (const part of ["short", "long"]) {
  console.log(`sentiment (npm) ${part.padEnd(6)} ${perMessage(corpus[part], minimumMs).toFixed(2)} us/message`);
}
