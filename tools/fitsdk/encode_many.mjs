// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes the messages of one FIT file COUNT times with the official FIT SDK's Encoder, one file
// each into OUT_DIR, for comparing batch export speed. Prints JSON: { files, bytes, encodeMs,
// totalMs }, where encodeMs covers encoding and writing the files only, totalMs the whole run.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { Decoder, Encoder, Stream } from "@garmin/fitsdk";

const [reference, outDir, countText] = process.argv.slice(2);
const count = Number(countText);
if (!reference || !outDir || !Number.isInteger(count) || count < 1) {
  console.error("usage: node encode_many.mjs REFERENCE.fit OUT_DIR COUNT");
  process.exit(2);
}

// The messages as the decoder hands them over, without expanded components, so the encoder
// writes the same fields the reference holds.
const mesgs = [];
const decoder = new Decoder(Stream.fromBuffer(readFileSync(reference)));
const { errors } = decoder.read({
  mesgListener: (mesgNum, message) => mesgs.push([mesgNum, message]),
  expandSubFields: false,
  expandComponents: false,
  mergeHeartRates: false,
});
if (errors.length > 0) {
  console.error(`cannot decode ${reference}: ${errors.map((e) => e.message ?? e).join("; ")}`);
  process.exit(1);
}

const start = performance.now();
let bytes = 0;
for (let i = 0; i < count; ++i) {
  const encoder = new Encoder();
  for (const [mesgNum, message] of mesgs)
    encoder.onMesg(mesgNum, message);
  const data = encoder.close();
  writeFileSync(join(outDir, `sdk-${String(i).padStart(3, "0")}.fit`), data);
  bytes += data.length;
}
const encodeMs = performance.now() - start;

process.stdout.write(JSON.stringify({ files: count, bytes, encodeMs, totalMs: performance.now() }));
