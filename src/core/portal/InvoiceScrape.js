(function () {
  // An element's rendered text, no-break spaces as spaces, trimmed; "" when there is none.
  function t(el) {
    if (!el || !el.innerText) {
      return '';
    }
    return el.innerText.replace(/\u00a0/g, ' ').trim();
  }

  var d = {fields: {}, items: [], notes: [], shipMethod: '', shipCost: '', tracking: '', paid: '', profileUserID: ''};

  var profile = document.querySelector('a[href*="_update-customer"]');
  if (profile) {
    var id = /id=(\d+)/.exec(profile.getAttribute('href') || '');
    if (id) {
      d.profileUserID = id[1];
    }
  }

  var label = /^(Name|Email|Address|City|Zip|Country|Phone|Company Name|Codes):\s*([\s\S]*)$/;
  var cells = document.querySelectorAll('td');
  for (var i = 0; i < cells.length; i++) {
    var cell = cells[i];
    var s = t(cell);
    var m = label.exec(s);
    if (m && !d.fields[m[1]]) {
      d.fields[m[1]] = m[2].trim();
    }
    if (s.indexOf('Shipment Tracking No') !== -1 && cell.nextElementSibling && d.tracking === '') {
      d.tracking = t(cell.nextElementSibling);
    }
    if (s.indexOf('Paid amount') !== -1 && cell.nextElementSibling && d.paid === '') {
      d.paid = t(cell.nextElementSibling);
    }
  }

  var tables = document.querySelectorAll('table');
  for (var k = 0; k < tables.length; k++) {
    var rows = tables[k].rows;
    if (rows.length === 0) {
      continue;
    }
    var head = t(rows[0]);
    if (head.indexOf('Invoice ID') !== -1) {
      for (var r = 1; r < rows.length; r++) {
        var c = rows[r].cells;
        if (c.length >= 8) {
          d.items.push({title: t(c[2]), qty: t(c[4]), total: t(c[7])});
        }
      }
    }
    if (head.indexOf('Invoice Notes') !== -1 && head.indexOf('Created Name') !== -1) {
      for (var n = 1; n < rows.length; n++) {
        var nc = rows[n].cells;
        if (nc.length >= 4 && t(nc[0]) !== '') {
          d.notes.push({text: t(nc[0]), by: t(nc[2]), date: t(nc[3])});
        }
      }
    }
  }

  var span = document.querySelector('span[onclick*="show_shipping_form"]');
  if (span) {
    d.shipMethod = t(span);
    var td = span.closest('td');
    if (td && td.nextElementSibling) {
      d.shipCost = t(td.nextElementSibling);
    }
  }

  return JSON.stringify(d);
})()
