// A pill button of the page (the look is the stylesheet's `.pill`).
export function pill(label, action) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'pill';
  button.textContent = label;
  button.addEventListener('click', action);
  return button;
}
