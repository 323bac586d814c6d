// A .zip of files as they are (the store method: playlists are small next to the time that
// packing would take), with UTF-8 names, for the page's one download of several playlists.
// It says it was made on Unix, with each file's mode: an archive made on MS-DOS has its names
// read in code page 437 by Info-ZIP's unzip, whatever its UTF-8 flag says.
(function (root) {
  'use strict';

  const kCrcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  // MS-DOS's time and date, in local time, as the zip tools show them; two seconds a step.
  function dosTime(date) {
    const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      day: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // 1 << 11 of the flags: the names are UTF-8.
  const kUtf8Names = 0x0800;
  const kVersion = 20;
  // Made by: Unix (3) in the high byte, the version of the format in the low one.
  const kMadeOnUnix = (3 << 8) | kVersion;
  // The external attributes of a file made on Unix: its st_mode in the high 16 bits, a plain
  // file that its owner may write and everyone read (0644).
  const kFileMode = (0o100644 << 16) >>> 0;

  // The archive's parts, in order, for a Blob (no copy of the files into one buffer).
  // files: [{ name, bytes }], names unique; date: when they were written.
  function zipParts(files, date) {
    const { time, day } = dosTime(date || new Date());
    const parts = [], central = [];
    let offset = 0;
    for (const { name, bytes } of files) {
      const encoded = new TextEncoder().encode(name);
      const crc = crc32(bytes);
      // The classic format's fields are 32 bits, the count of files 16.
      if (offset + 30 + encoded.length + bytes.length > 0xffffffff || files.length > 0xffff) {
        throw new Error('too much for one .zip archive: save the playlists one by one');
      }
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, kVersion, true);
      local.setUint16(6, kUtf8Names, true);
      local.setUint16(8, 0, true);  // stored
      local.setUint16(10, time, true);
      local.setUint16(12, day, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, bytes.length, true);
      local.setUint32(22, bytes.length, true);
      local.setUint16(26, encoded.length, true);
      local.setUint16(28, 0, true);
      parts.push(new Uint8Array(local.buffer), encoded, bytes);

      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, kMadeOnUnix, true);
      entry.setUint16(6, kVersion, true);
      for (let at = 8; at < 30; at += 2) entry.setUint16(at, local.getUint16(at - 2, true), true);
      // No comment, the first disk, no internal attributes; then the file's mode.
      entry.setUint32(38, kFileMode, true);
      entry.setUint32(42, offset, true);
      central.push(new Uint8Array(entry.buffer), encoded);
      offset += 30 + encoded.length + bytes.length;
    }
    const centralSize = central.reduce((size, part) => size + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return [...parts, ...central, new Uint8Array(end.buffer)];
  }

  const api = { zipParts, crc32 };
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.w7pZip = api;
  }
})(this);
